#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: module_info
short_description: The serial-to-network modules a search finds
description:
  - Runs C(vanta-cli search) on the managed host and returns every module that answered, also
    as the fact C(vanta_modules).
  - Modules in conflict (two reporting one address, one MAC at two addresses, an answer from
    another address than the one reported) are listed with the kind in C(conflict).
version_added: 1.0.0
author: Vanta developers
options: {}
extends_documentation_fragment:
  - vanta.fleet.cli
attributes:
  check_mode:
    support: full
    description: The search only reads; it runs in check mode too.
  diff_mode:
    support: none
    description: Nothing changes, so there is nothing to show.
'''

EXAMPLES = r'''
- name: Modules of the hall
  vanta.fleet.module_info:
    bind: [192.168.10.2]
  register: hall

- name: Every module's version
  ansible.builtin.debug:
    msg: "{{ item.mac }} {{ item.version }}"
  loop: "{{ ansible_facts.vanta_modules }}"
'''

RETURN = r'''
modules:
  description: One entry per module found; empty when none answered.
  returned: always
  type: list
  elements: dict
  contains:
    ip: {description: The module's address., type: str, sample: 192.168.10.31}
    mac: {description: The module's MAC., type: str, sample: 02A5C0000001}
    name: {description: The name the module reports., type: str}
    version: {description: The version the module reports., type: str, sample: V1.0.0}
    conflict:
      description: The most serious conflict of the module (C(ip), C(mac), C(nat)), or C(none).
      type: str
      sample: none
    conflicts:
      description: Every conflict of the module; empty when there is none.
      type: list
      elements: str
ansible_facts:
  description: The same list as C(vanta_modules).
  returned: always
  type: dict
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.vanta.fleet.plugins.module_utils.vanta_cli import (
    VantaCli, cli_argument_spec, module_of)


def main():
    module = AnsibleModule(argument_spec=cli_argument_spec(), supports_check_mode=True)
    rc, doc, err = VantaCli(module).run(['search'])
    if rc != 0 and doc.get('status') != 'not-found':
        module.fail_json(msg=doc.get('message') or err.strip() or 'the search failed', rc=rc)
    modules = []
    for r in doc.get('results', []):
        m = module_of(r)
        m['conflict'] = r['module'].get('conflict', 'none')
        m['conflicts'] = r['module'].get('conflicts', [])
        modules.append(m)
    module.exit_json(changed=False, modules=modules, ansible_facts=dict(vanta_modules=modules))


if __name__ == '__main__':
    main()
