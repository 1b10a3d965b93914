#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: restore
short_description: Put serial-to-network modules back to a backup
description:
  - Runs C(vanta-cli restore) on the managed host. Each module's file is found by its MAC (by
    MAC and address when two modules report one MAC; those are not restored), in I(src)
    itself or in the newest dated folder below it by time, which is the state before the
    module's latest change (jobs back up only modules they change); only the commands that
    differ are sent, and every one is read back.
  - A module without a backup in I(src) fails, naming the file it looked for.
version_added: 1.0.0
author: Vanta developers
options:
  src:
    description: The backup folder (as made by M(vanta.fleet.backup)) or one dated folder in it.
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
    support: none
    description: A restore has no reading-only form; the task is skipped in check mode.
  diff_mode:
    support: none
    description: The backup holds keys, so its values are not shown.
'''

EXAMPLES = r'''
- name: The hall's modules as they were before the change
  vanta.fleet.restore:
    src: /var/lib/vanta/backups
'''

RETURN = r'''
modules:
  description: One entry per module with ip, mac, name, version, status, detail and sent (the
    commands that went out).
  returned: always
  type: list
  elements: dict
failed_modules:
  description: The modules that did not end verified, with status and detail.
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
            src=dict(type='path', required=True),
            targets=dict(type='list', elements='str', default=['all']),
            max_fail_percentage=dict(type='int', default=0),
        ),
        supports_check_mode=False,
    )
    p = module.params
    cli = VantaCli(module)
    outcomes = []
    for target in p['targets']:
        rc, doc, err = cli.run(['restore', target, p['src']])
        for r in doc.get('results', []):
            outcome = outcome_of(r)
            outcome['sent'] = [c['command'] for c in r.get('changes', []) if c.get('sent')]
            outcomes.append(outcome)
    result = dict(changed=any(o['sent'] for o in outcomes), modules=outcomes)
    judge(module, result, outcomes, ('ok', 'verified', 'unchanged'),
          p['max_fail_percentage'], 'be restored')
    module.exit_json(**result)


if __name__ == '__main__':
    main()
