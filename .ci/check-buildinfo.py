#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
"""Reads a release's .buildinfo as python3-debian reads it, on the system
that built it, and checks what deb-buildinfo(5) promises: its Architecture
is dpkg's, its Installed-Build-Depends hold every installed Essential
package, and each file that it lists is beside it, with that checksum.

usage: check-buildinfo.py BUILDINFO
"""
import hashlib
import os
import subprocess
import sys

from debian.deb822 import BuildInfo


def output(*command):
    return subprocess.run(command, capture_output=True, text=True, check=True).stdout


path = sys.argv[1]
with open(path, encoding="utf-8") as file:
    record = BuildInfo(file)
problems = []
architecture = output("dpkg", "--print-architecture").strip()
if architecture not in record["Architecture"].split():
    problems.append(f"Architecture is {record['Architecture']}, not dpkg's {architecture}")
installed = {relation[0]["name"] for relation in record.relations["installed-build-depends"]}
for line in output("dpkg-query", "--show", "--showformat=${Package} ${Essential}\n").splitlines():
    name, _, essential = line.partition(" ")
    if essential == "yes" and name not in installed:
        problems.append(f"the Essential package {name} is not in Installed-Build-Depends")
for entry in record["Checksums-Sha256"]:
    beside = os.path.join(os.path.dirname(path), entry["name"])
    with open(beside, "rb") as file:
        if hashlib.sha256(file.read()).hexdigest() != entry["sha256"]:
            problems.append(f"{entry['name']} is not the file that it lists")
    print("listed, and beside it:", entry["name"])
for problem in problems:
    print("FAIL:", problem)
sys.exit(1 if problems else 0)
