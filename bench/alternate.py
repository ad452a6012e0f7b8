#!/usr/bin/env python3
"""Times commands side by side: each round runs every command once, in turn,
so that a change in the machine's load falls on all of them alike. Prints, per
command, the medians over the rounds of the wall-clock time and of the user and
system CPU time of the process and its children, and the CPUs utilized (user
plus system over wall, the median of the rounds' ratios).

Usage: alternate.py ROUNDS NAME=COMMAND... (each COMMAND run by /bin/sh -c, its
standard output and error discarded; the first round is a warm-up and is not
counted). Output: one line per command, "NAME WALL_MS USER_MS SYS_MS CPUS".
"""
import os
import statistics
import subprocess
import sys
import time


def run_once(command):
    start = time.perf_counter()
    child = subprocess.Popen(["/bin/sh", "-c", "exec " + command], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"alternate.py: {command}: status {status}")
    return wall, usage.ru_utime, usage.ru_stime


def main():
    rounds = int(sys.argv[1])
    commands = [arg.split("=", 1) for arg in sys.argv[2:]]
    samples = {name: [] for name, _ in commands}
    for round_number in range(rounds + 1):
        for name, command in commands:
            sample = run_once(command)
            if round_number > 0:
                samples[name].append(sample)
    for name, _ in commands:
        walls = [s[0] for s in samples[name]]
        users = [s[1] for s in samples[name]]
        systems = [s[2] for s in samples[name]]
        cpus = [(s[1] + s[2]) / s[0] for s in samples[name]]
        print(f"{name} {statistics.median(walls) * 1000:.2f} {statistics.median(users) * 1000:.1f} "
              f"{statistics.median(systems) * 1000:.1f} {statistics.median(cpus):.2f}")


if __name__ == "__main__":
    main()
