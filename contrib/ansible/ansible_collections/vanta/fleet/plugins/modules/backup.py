#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: backup
short_description: Keep every settable command of serial-to-network modules
description:
  - Runs C(vanta-cli backup) on the managed host; each module's commands go to
    C(DIR/yyyyMMdd_HHmmss/MAC.txt), readable by their owner only (they hold the Wi-Fi keys a
    restore needs). A backup is never overwritten, so every run changes something.
version_added: 1.0.0
author: Vanta developers
options:
  dest:
    description: The folder the dated backup folder is made in.
    type: path
    required: true
  targets:
    description: The modules, each a MAC, an IPv4 address or C(all).
    type: list
    elements: str
    default: [all]
  max_fail_percentage:
    description: The task fails when more than this share of the modules failed; 0 fails on any.
    type: int
    default: 0
extends_documentation_fragment:
  - vanta.fleet.cli
attributes:
  check_mode:
    support: full
    description: Only searches, and names the modules a backup would be made of.
  diff_mode:
    support: none
    description: A backup adds files and changes no module.
'''

EXAMPLES = r'''
- name: Keep the hall's modules before the change
  vanta.fleet.backup:
    dest: /var/lib/vanta/backups
  register: kept
'''

RETURN = r'''
modules:
  description: One entry per module with ip, mac, name, version, status, detail and file.
  returned: always
  type: list
  elements: dict
failed_modules:
  description: The modules not kept, with status and detail.
  returned: always
  type: list
  elements: dict
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.vanta.fleet.plugins.module_utils.vanta_cli import (
    VantaCli, cli_argument_spec, judge, outcome_of)


def main():
    module = AnsibleModule(
        argument_spec=cli_argument_spec(
            dest=dict(type='path', required=True),
            targets=dict(type='list', elements='str', default=['all']),
            max_fail_percentage=dict(type='int', default=0),
        ),
        supports_check_mode=True,
    )
    p = module.params
    cli = VantaCli(module)
    outcomes = []
    for target in p['targets']:
        words = ['search'] if module.check_mode else ['backup', target, p['dest']]
        rc, doc, err = cli.run(words)
        for r in doc.get('results', []):
            outcome = outcome_of(r)
            if module.check_mode:
                wanted = target.lower().replace(':', '').replace('-', '')
                if wanted not in ('all', outcome['ip'], outcome['mac'].lower()):
                    continue
                outcome['status'] = 'ok'
            outcome['file'] = r.get('backupFile', '')
            outcomes.append(outcome)
    result = dict(changed=any(o['status'] == 'ok' for o in outcomes), modules=outcomes)
    judge(module, result, outcomes, ('ok',), p['max_fail_percentage'], 'be backed up')
    module.exit_json(**result)


if __name__ == '__main__':
    main()
