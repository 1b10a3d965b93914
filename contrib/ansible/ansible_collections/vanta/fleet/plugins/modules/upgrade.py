#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: upgrade
short_description: Upgrade the firmware of serial-to-network modules, proved by their version
description:
  - Runs C(vanta-cli eth-upgrade) or C(vanta-cli wifi-upgrade) on the managed host. A module
    that took the image is searched for again until it reports another version; only then is it
    upgraded.
  - With I(version), modules already reporting it are left alone, so a second run changes
    nothing.
  - An Ethernet upgrade needs the privileged BOOTP and TFTP ports (root, or vanta-cli with
    C(cap_net_bind_service)); a Wi-Fi upgrade needs C(Feedpost) beside vanta-cli.
version_added: 1.0.0
author: Vanta developers
options:
  firmware:
    description: The firmware image on the managed host.
    type: path
    required: true
  kind:
    description: Which upgrade the modules take.
    type: str
    required: true
    choices: [ethernet, wifi]
  version:
    description:
      - The version the image brings. Modules already reporting it are not upgraded.
    type: str
  targets:
    description: The modules, each a MAC, an IPv4 address or C(all).
    type: list
    elements: str
    default: [all]
  proof_wait:
    description:
      - Seconds to search for an upgraded module reporting another version; 0 takes the
        module's word for it.
    type: int
  timeout:
    description: Seconds a Wi-Fi module may stay silent during its download.
    type: int
  no_mac_check:
    description: Ethernet only; answer a request with the right tag from any MAC.
    type: bool
    default: false
  max_fail_percentage:
    description: The task fails when more than this share of the modules failed; 0 fails on any.
    type: int
    default: 0
extends_documentation_fragment:
  - vanta.fleet.cli
attributes:
  check_mode:
    support: full
    description: Only searches, and names the modules that would be upgraded.
  diff_mode:
    support: full
    description: The version before and after, per module.
'''

EXAMPLES = r'''
- name: Wi-Fi modules of the hall on V2.0.0
  vanta.fleet.upgrade:
    kind: wifi
    firmware: /var/lib/vanta/wifi-2.0.0.bin
    version: V2.0.0

- name: One Ethernet module
  become: true
  vanta.fleet.upgrade:
    kind: ethernet
    firmware: /var/lib/vanta/eth.bin
    targets: [02A5C0000001]
'''

RETURN = r'''
modules:
  description: One entry per module with ip, mac, name, status, detail, version_before and
    version_after.
  returned: always
  type: list
  elements: dict
failed_modules:
  description: The modules not proved upgraded, with status and detail.
  returned: always
  type: list
  elements: dict
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.vanta.fleet.plugins.module_utils.vanta_cli import (
    VantaCli, cli_argument_spec, judge, module_of, outcome_of)


def normal(target):
    return target.lower().replace(':', '').replace('-', '')


def aimed_at(found, targets):
    wanted = [normal(t) for t in targets]
    return 'all' in wanted or found['ip'] in wanted or found['mac'].lower() in wanted


def to_upgrade(module, cli):
    """The targets still to upgrade after a search: MACs of modules not on the version."""
    p = module.params
    rc, doc, err = cli.run(['search'])
    found = [module_of(r) for r in doc.get('results', []) if aimed_at(module_of(r), p['targets'])]
    return [m for m in found if not p['version'] or m['version'] != p['version']], found


def main():
    module = AnsibleModule(
        argument_spec=cli_argument_spec(
            firmware=dict(type='path', required=True),
            kind=dict(type='str', required=True, choices=['ethernet', 'wifi']),
            version=dict(type='str'),
            targets=dict(type='list', elements='str', default=['all']),
            proof_wait=dict(type='int'),
            timeout=dict(type='int'),
            no_mac_check=dict(type='bool', default=False),
            max_fail_percentage=dict(type='int', default=0),
        ),
        supports_check_mode=True,
    )
    p = module.params
    cli = VantaCli(module)
    targets = p['targets']
    if p['version'] or module.check_mode:
        pending, found = to_upgrade(module, cli)
        if module.check_mode or not pending:
            module.exit_json(changed=bool(pending), failed_modules=[],
                             modules=[dict(m, status='pending') for m in pending])
        if len(pending) < len(found):
            targets = [m['mac'] for m in pending]
    words = ['eth-upgrade' if p['kind'] == 'ethernet' else 'wifi-upgrade']
    options = [p['firmware']]
    if p['proof_wait'] is not None:
        options += ['--proof-wait', str(p['proof_wait'])]
    if p['timeout'] is not None and p['kind'] == 'wifi':
        options += ['--timeout', str(p['timeout'])]
    if p['no_mac_check'] and p['kind'] == 'ethernet':
        options.append('--no-mac-check')
    outcomes, diffs = [], []
    for target in targets:
        rc, doc, err = cli.run(words + [target] + options)
        for r in doc.get('results', []):
            outcome = outcome_of(r)
            outcome['version_before'] = r.get('versionBefore', '')
            outcome['version_after'] = r.get('versionAfter', '')
            outcomes.append(outcome)
            header = '%s (%s)' % (outcome['mac'], outcome['ip'])
            diffs.append(dict(before_header=header, after_header=header,
                              before='VER=%s\n' % outcome['version_before'],
                              after='VER=%s\n' % outcome['version_after']))
    result = dict(changed=any(o['status'] == 'ok' for o in outcomes), modules=outcomes)
    if module._diff:
        result['diff'] = diffs
    judge(module, result, outcomes, ('ok',), p['max_fail_percentage'], 'be upgraded')
    module.exit_json(**result)


if __name__ == '__main__':
    main()
