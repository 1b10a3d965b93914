#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: apply
short_description: Bring serial-to-network modules to the given settings
description:
  - Reads the given commands from every target module and sends only those that differ, through
    C(vanta-cli apply) on the managed host; a second run with the same settings sends nothing.
  - In check mode only C(vanta-cli diff) runs, which reads and never writes.
  - Wi-Fi keys (the key fields of C(WSTA) and C(WAKEY)) never show in the output or the diff;
    they are masked as vanta-cli masks them (C(Lab,******)).
version_added: 1.0.0
author: Vanta developers
options:
  settings:
    description:
      - The commands to hold, as command word and values (C(UART), or C(AT+UART)).
      - Written for vanta-cli to a private temporary file that is removed afterwards.
      - Exactly one of I(settings), I(content) and I(file) is given.
    type: dict
  content:
    description:
      - The text of a settings file, one C(AT+CMD=VALUES) per line, for instance from a file on
        the controller (C(lookup('ansible.builtin.file', 'site.txt'))).
      - Written for vanta-cli to a private temporary file that is removed afterwards.
    type: str
  file:
    description:
      - A settings file on the managed host, one C(AT+CMD=VALUES) per line (the window's export
        file is one).
    type: path
  targets:
    description:
      - The modules, each a MAC, an IPv4 address or C(all).
    type: list
    elements: str
    default: [all]
  verify:
    description:
      - Read every command back after sending; a module holding another value fails.
    type: bool
    default: true
  send_all:
    description:
      - Send every command, also those the module already holds.
    type: bool
    default: false
  backup_dir:
    description:
      - Keep the values read before anything is sent in a dated folder below this one.
      - A module whose backup cannot be written is not touched.
    type: path
  report:
    description:
      - Also write the job's report here (JSON, or CSV for a name ending in C(.csv)).
    type: path
  max_fail_percentage:
    description:
      - The task fails when more than this share of the modules failed; 0 fails on any.
    type: int
    default: 0
extends_documentation_fragment:
  - vanta.fleet.cli
attributes:
  check_mode:
    support: full
    description: Runs C(vanta-cli diff), which reads the modules and sends no save.
  diff_mode:
    support: full
    description: Before and after of every command, one diff per module.
'''

EXAMPLES = r'''
- name: The hall's modules run at 9600 baud and listen on 8899
  vanta.fleet.apply:
    settings:
      UART: 9600,8,1,NONE,NFC
      LPORT: "8899"
    bind: [192.168.10.2]
    backup_dir: /var/lib/vanta/backups

- name: The site's settings file from the controller, nothing copied to the site PC
  vanta.fleet.apply:
    content: "{{ lookup('ansible.builtin.file', 'files/site.txt') }}"

- name: One module from a settings file, tolerating one failure in ten
  vanta.fleet.apply:
    file: /var/lib/vanta/site.txt
    targets: [02A5C0000001, 192.168.10.31]
    max_fail_percentage: 10
'''

RETURN = r'''
modules:
  description: One entry per module the job reached.
  returned: always
  type: list
  elements: dict
  contains:
    ip: {description: The module's address., type: str, sample: 192.168.10.31}
    mac: {description: The module's MAC., type: str, sample: 02A5C0000001}
    name: {description: The name the module reports., type: str}
    version: {description: The version the module reports., type: str}
    status:
      description: How the module ended (ok, verified, differs, failed, timed-out, skipped,
        cancelled).
      type: str
    detail: {description: Why, when it did not end as asked., type: str}
    changes:
      description: The commands that differed or were sent (keys masked).
      type: list
      elements: dict
      sample: [{command: LPORT, before: '8000', wanted: '8899', after: '8899', sent: true}]
failed_modules:
  description: The modules that did not end ok or verified, with status and detail.
  returned: always
  type: list
  elements: dict
backup_folder:
  description: The dated folder the backups went to.
  returned: when I(backup_dir) is given
  type: str
'''

import os
import tempfile

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.vanta.fleet.plugins.module_utils.vanta_cli import (
    VantaCli, cli_argument_spec, command_word, judge, outcome_of, split_key)

GOOD = ('ok', 'verified', 'unchanged')


def settings_lines(params):
    """(command, values) of the settings or of the content."""
    if params['settings'] is not None:
        return [(command_word(name), '' if value is None else str(value))
                for name, value in params['settings'].items()]
    lines = []
    for line in params['content'].splitlines():
        command, sep, values = line.strip().partition('=')
        # A line that is no setting goes to vanta-cli as it is, which refuses the file with it.
        lines.append((command_word(command), values) if sep else (line, None))
    return lines


def write_settings(module):
    """The settings as a private file for vanta-cli; its keys join the values never logged."""
    lines = []
    for command, values in settings_lines(module.params):
        if values is None:
            lines.append(command + '\r\n')
            continue
        _, key = split_key(command, values)
        if key:
            module.no_log_values.add(key)
        lines.append('AT+%s=%s\r\n' % (command, values))
    fd, path = tempfile.mkstemp(prefix='vanta-settings-', suffix='.txt', dir=module.tmpdir)
    with os.fdopen(fd, 'wb') as f:  # mkstemp makes it 0600: readable by its owner only
        f.write(''.join(lines).encode('utf-8'))
    return path


def masked(change, field):
    return split_key(change['command'], change.get(field))[0]


def diff_of(outcome, changes, check_mode):
    before = ''.join('%s=%s\n' % (c['command'], masked(c, 'before')) for c in changes)
    after_field = 'wanted' if check_mode else 'after'
    after = ''.join('%s=%s\n' % (c['command'], masked(c, after_field)
                                 if c.get(after_field) is not None else masked(c, 'wanted'))
                    for c in changes)
    header = '%s (%s)' % (outcome['mac'], outcome['ip'])
    return dict(before_header=header, after_header=header, before=before, after=after)


def run_target(module, cli, target, settings_file):
    p = module.params
    if module.check_mode:
        words = ['diff', target, settings_file]
    else:
        words = ['apply', target, settings_file]
        if p['verify']:
            words.append('--verify')
        if p['send_all']:
            words.append('--send-all')
        if p['backup_dir']:
            words += ['--backup', p['backup_dir']]
        if p['report']:
            words += ['--report', p['report']]
    return cli.run(words)


def main():
    module = AnsibleModule(
        argument_spec=cli_argument_spec(
            settings=dict(type='dict'),
            content=dict(type='str'),
            file=dict(type='path'),
            targets=dict(type='list', elements='str', default=['all']),
            verify=dict(type='bool', default=True),
            send_all=dict(type='bool', default=False),
            backup_dir=dict(type='path'),
            report=dict(type='path'),
            max_fail_percentage=dict(type='int', default=0),
        ),
        mutually_exclusive=[('settings', 'content', 'file')],
        required_one_of=[('settings', 'content', 'file')],
        supports_check_mode=True,
    )
    p = module.params
    cli = VantaCli(module)
    targets = ['all'] if 'all' in [t.lower() for t in p['targets']] else p['targets']
    written = p['file'] is None
    settings_file = write_settings(module) if written else p['file']
    outcomes, diffs, changed, backup_folder = [], [], False, ''
    try:
        for target in targets:
            rc, doc, err = run_target(module, cli, target, settings_file)
            if not doc.get('results') and rc != 0 and doc.get('status') != 'not-found':
                module.fail_json(msg=doc.get('message') or 'vanta-cli failed', rc=rc, stderr=err)
            backup_folder = doc.get('job', {}).get('backupFolder', backup_folder)
            for r in doc.get('results', []):
                changes = r.get('changes', [])
                outcome = outcome_of(r)
                outcome['changes'] = [
                    dict(command=c['command'], before=masked(c, 'before'),
                         wanted=masked(c, 'wanted'), after=masked(c, 'after'),
                         sent=bool(c.get('sent')))
                    for c in changes if c.get('differs') or c.get('sent')]
                outcomes.append(outcome)
                if module.check_mode:
                    changed = changed or any(c.get('differs') or p['send_all'] for c in changes)
                else:
                    changed = changed or any(c.get('sent') for c in changes)
                if any(c.get('differs') or c.get('sent') for c in changes):
                    diffs.append(diff_of(outcome, changes, module.check_mode))
    finally:
        if written:
            os.remove(settings_file)
    result = dict(changed=changed, modules=outcomes)
    if p['backup_dir']:
        result['backup_folder'] = backup_folder
    if module._diff:
        result['diff'] = diffs
    good = GOOD + ('differs',) if module.check_mode else GOOD  # in check mode a difference is the answer
    judge(module, result, outcomes, good, p['max_fail_percentage'], 'take the settings')
    module.exit_json(**result)


if __name__ == '__main__':
    main()
