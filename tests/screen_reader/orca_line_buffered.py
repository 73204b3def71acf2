"""Runs /usr/bin/orca with its debug file line-buffered, so that a test can
read what Orca spoke and brailled while it runs. Arguments go to Orca."""
import builtins
import runpy
import sys

ORCA = "/usr/bin/orca"
debug_file = next((a.split("=", 1)[1] for a in sys.argv[1:] if a.startswith("--debug-file=")), None)
real_open = builtins.open


def line_buffered_open(file, mode="r", *args, **kwargs):
    if debug_file is not None and file == debug_file and "w" in mode and not args and "buffering" not in kwargs:
        kwargs["buffering"] = 1
    return real_open(file, mode, *args, **kwargs)


builtins.open = line_buffered_open
sys.argv = [ORCA] + sys.argv[1:]
runpy.run_path(ORCA, run_name="__main__")
