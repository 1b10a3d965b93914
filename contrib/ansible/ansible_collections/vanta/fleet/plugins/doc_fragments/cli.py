# -*- coding: utf-8 -*-
# The options every module of the collection passes on to vanta-cli.

from __future__ import absolute_import, division, print_function
__metaclass__ = type


class ModuleDocFragment(object):
    DOCUMENTATION = r'''
options:
  cli:
    description:
      - The vanta-cli program to run.
      - When not given, C(vanta-cli) is looked for on the C(PATH) of the managed host.
    type: path
  bind:
    description:
      - Local addresses to search from (C(--bind)); every local address when not given.
    type: list
    elements: str
  port:
    description:
      - The UDP port the modules listen on for the search (C(--port)).
      - The value of C(Cfg.ini) beside vanta-cli when not given.
    type: int
  wait:
    description:
      - How long the search listens for answers, in milliseconds (C(--wait)).
    type: int
  interval:
    description:
      - Milliseconds between the resends of an unanswered command (C(--interval)).
    type: int
  db:
    description:
      - The command database (C(--db)); C(data.db) beside vanta-cli when not given.
    type: path
requirements:
  - vanta-cli on the managed host (the host beside the modules)
'''
