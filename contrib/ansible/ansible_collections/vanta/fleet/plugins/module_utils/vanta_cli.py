# -*- coding: utf-8 -*-
# Runs vanta-cli with --json for the modules of this collection and reads its one document, so
# that each module only says which command to run and how to judge the outcome.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json

CLI_ARGUMENT_SPEC = dict(
    cli=dict(type='path'),
    bind=dict(type='list', elements='str'),
    port=dict(type='int'),
    wait=dict(type='int'),
    interval=dict(type='int'),
    db=dict(type='path'),
)

# The field of a command's values from which on it is a key; vanta-cli masks the same fields.
KEY_FIELDS = {'WSTA': 2, 'WAKEY': 3}
MASK = '******'


def cli_argument_spec(**more):
    options = dict(CLI_ARGUMENT_SPEC)
    options.update(more)
    return options


def command_word(name):
    word = str(name).strip()
    if word[:3].upper() == 'AT+':
        word = word[3:]
    return word


def _key_start(values, field):
    """Index where the 1-based field starts, or -1; a quoted field may hold commas."""
    i = 0
    n = len(values)
    for _ in range(field - 1):
        while i < n and values[i] in ' \t':
            i += 1
        if i < n and values[i] == '"':
            i += 1
            while i < n:
                if values[i] == '"':
                    if i + 1 < n and values[i + 1] == '"':
                        i += 1
                    else:
                        break
                i += 1
        while i < n and values[i] != ',':
            i += 1
        if i >= n:
            return -1
        i += 1
    return i


def split_key(command, values):
    """(values with the key masked, the key itself or '') for a command's values."""
    field = KEY_FIELDS.get(command_word(command).upper())
    if not field or values is None:
        return values, ''
    start = _key_start(values, field)
    if start < 0 or start >= len(values):
        return values, ''
    return values[:start] + MASK, values[start:]


class VantaCli(object):
    """vanta-cli with the options of the task, found on the managed host."""

    def __init__(self, module):
        self.module = module
        params = module.params
        self.program = params['cli'] or module.get_bin_path('vanta-cli', required=True)
        self.options = []
        if params['bind']:
            self.options += ['--bind', ','.join(params['bind'])]
        for name in ('port', 'wait', 'interval'):
            if params[name] is not None:
                self.options += ['--' + name, str(params[name])]
        if params['db']:
            self.options += ['--db', params['db']]

    def run(self, words):
        """(exit status, the JSON document, stderr); fails the task when there is no document."""
        args = [self.program] + self.options + ['--json'] + list(words)
        rc, out, err = self.module.run_command(args)
        try:
            doc = json.loads(out)
        except ValueError:
            self.module.fail_json(msg='vanta-cli gave no report: %s' % (err.strip() or out.strip()),
                                  rc=rc, stderr=err, cmd=args)
        if doc.get('status') == 'refused':
            self.module.fail_json(msg='vanta-cli refused the command: %s'
                                  % (doc.get('message') or last_line(err)), rc=rc, stderr=err)
        return rc, doc, err


def last_line(text):
    lines = [line for line in (text or '').strip().splitlines() if line.strip()]
    return lines[-1] if lines else ''


def module_of(result):
    m = result.get('module', {})
    return dict(ip=m.get('ip', ''), mac=m.get('mac', ''), name=m.get('name', ''),
                version=m.get('version', ''))


def outcome_of(result):
    out = module_of(result)
    out['status'] = result.get('status', '')
    out['detail'] = result.get('detail', '')
    return out


def label(module):
    return '%s (%s)' % (module['mac'], module['ip'])


def judge(module, result, outcomes, good, max_fail_percentage, what):
    """Fails the task when more modules than allowed did not end in a good state.

    outcomes holds one dict per module with mac, ip, status and detail; the failing ones are
    returned in result['failed_modules'], naming each module by its MAC.
    """
    failed = [o for o in outcomes if o['status'] not in good]
    result['failed_modules'] = failed
    if not outcomes:
        module.fail_json(msg='no module answered the search', **result)
    percent = 100.0 * len(failed) / len(outcomes)
    if failed and percent > max_fail_percentage:
        names = '; '.join('%s: %s%s' % (label(o), o['status'],
                                        ' (%s)' % o['detail'] if o['detail'] else '')
                          for o in failed)
        module.fail_json(msg='%d of %d modules failed to %s: %s'
                         % (len(failed), len(outcomes), what, names), **result)
