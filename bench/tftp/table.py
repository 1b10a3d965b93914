#!/usr/bin/env python3
"""Turns the harness's TSV lines into one table: a row per case, a column per server."""
import sys

rows, servers = {}, []
names = {'curl': '16 MiB, 512-byte blocks (curl)', 'curl-b1468': '16 MiB, blksize 1468 (curl)',
         'atftp-b1468': '16 MiB, blksize 1468 (atftp)',
         'atftp-b1468-w32': '16 MiB, blksize 1468, windowsize 32 (atftp)'}
for line in open(sys.argv[1]):
    f = line.rstrip('\n').split('\t')
    if len(f) == 9 and f[3].isdigit():          # tftp_bench.sh: server client file runs ok med min max MiB/s
        server, case = f[0], names.get(f[1], f[1] + ' ' + f[2])
        cell = f'{float(f[5]):.3f} s, {f[8]} MiB/s' if f[4] != '0' else 'failed'
        if f[4] != f[3]:
            cell += f' ({f[4]}/{f[3]} ok)'
    elif len(f) == 6 and f[3].endswith(' ok'):  # tftp_loss.sh: server case client ok median list
        server, case = f[0], f'1 MiB, {f[1]} ({f[2]})'
        cell = f[4].replace('median ', '') + ('' if f[3].split('/')[0] == f[3].split('/')[1].split()[0] else f' ({f[3]})')
    else:
        continue
    if server not in servers:
        servers.append(server)
    rows.setdefault(case, {})[server] = cell
print('| case | ' + ' | '.join(servers) + ' |')
print('|---' * (len(servers) + 1) + '|')
for case, cells in rows.items():
    print(f'| {case} | ' + ' | '.join(cells.get(s, '-') for s in servers) + ' |')
