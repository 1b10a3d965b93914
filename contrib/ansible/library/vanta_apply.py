#!/usr/bin/python3
# An Ansible module that applies a settings file to Vanta modules through vanta-cli on the
# machine it runs on. It reports "changed" only when a module was sent a value it did not hold,
# so a second run with the same file changes nothing; in check mode it only shows the difference.

DOCUMENTATION = r'''
module: vanta_apply
short_description: Apply a settings file to serial-to-network modules with vanta-cli
options:
  target: {description: MAC, IPv4 address or "all", type: str, default: all}
  file: {description: The settings file (one AT+CMD=VALUES per line), type: path, required: true}
  verify: {description: Read every value back, type: bool, default: true}
  backup: {description: Back up the commands of the file below this folder first, type: path}
  report: {description: Also write the job report here (JSON; CSV for .csv), type: path}
  cli: {description: The vanta-cli program, type: str, default: vanta-cli}
  cli_options: {description: Further options of vanta-cli (--bind, --port, ...), type: list, elements: str, default: []}
'''

import json

from ansible.module_utils.basic import AnsibleModule


def run_cli(module, words):
    p = module.params
    args = [p['cli']] + p['cli_options'] + ['--json'] + words
    rc, out, err = module.run_command(args)
    try:
        doc = json.loads(out)
    except ValueError:
        module.fail_json(msg='vanta-cli gave no report: %s' % err.strip(), rc=rc, stderr=err)
    return rc, doc, err


def modules_of(doc):
    return [{'ip': r['module']['ip'], 'mac': r['module']['mac'], 'status': r['status'],
             'detail': r.get('detail', ''),
             'changes': [{'command': c['command'], 'before': c.get('before'),
                          'wanted': c['wanted'], 'sent': c['sent']}
                         for c in r.get('changes', []) if c.get('differs') or c.get('sent')]}
            for r in doc.get('results', [])]


def main():
    module = AnsibleModule(
        argument_spec=dict(
            target=dict(type='str', default='all'),
            file=dict(type='path', required=True),
            verify=dict(type='bool', default=True),
            backup=dict(type='path'),
            report=dict(type='path'),
            cli=dict(type='str', default='vanta-cli'),
            cli_options=dict(type='list', elements='str', default=[]),
        ),
        supports_check_mode=True,
    )
    p = module.params
    if module.check_mode:
        rc, doc, err = run_cli(module, ['diff', p['target'], p['file']])
        changes = modules_of(doc)
        differs = any(m['changes'] for m in changes)
    else:
        words = ['apply', p['target'], p['file']]
        if p['verify']:
            words.append('--verify')
        if p['backup']:
            words += ['--backup', p['backup']]
        if p['report']:
            words += ['--report', p['report']]
        rc, doc, err = run_cli(module, words)
        changes = modules_of(doc)
        differs = any(c['sent'] for m in changes for c in m['changes'])
    result = dict(changed=differs, status=doc.get('status'), modules=changes,
                  backup_folder=doc.get('job', {}).get('backupFolder', ''))
    # A diff exits 1 when a module differs, as diff(1); in check mode that is the answer.
    if rc != 0 and not (module.check_mode and rc == 1 and doc.get('status') == 'differs'):
        lines = err.strip().splitlines()
        module.fail_json(msg=doc.get('message') or (lines[-1] if lines else 'vanta-cli failed'),
                         rc=rc, **result)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
