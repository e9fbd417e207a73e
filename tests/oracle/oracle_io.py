#!/usr/bin/python3
"""Input and output of the reference scripts.

Every script defines compute(inputs, args): `inputs` is a list of float64 arrays, `args` a list
of strings; it returns the result as a sequence of numbers.

Run on its own, this module answers requests on standard input, so that a test process starts
one interpreter for all its references (tests/support/oracle.cpp is the other end):

    request:  run SCRIPT N_INPUTS N_ARGS
              COUNT V1 V2 ...        one line per input
              ARG                    one line per argument
    answer:   ok COUNT
              V1 V2 ...              (repr of each value: exact)
    or:       error MESSAGE          (one line; the traceback goes to standard error)

A script run directly takes its input files (one number per line) and its arguments, separated
by "--", and prints the result:  fft.py re.txt im.txt -- fft
"""
import importlib.util
import os
import sys
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))


def load(path):
    # Imported here, not at the top: a missing numpy must come back as an error answer.
    import numpy as np
    text = open(path).read().strip()
    return np.asarray(np.loadtxt(path, ndmin=1) if text else np.zeros(0), dtype=np.float64)


def text(values):
    return " ".join(repr(float(v)) for v in values)


def main(compute):
    """Command-line form of a script: FILE... -- ARG..."""
    argv = sys.argv[1:]
    split = argv.index("--") if "--" in argv else len(argv)
    print(text(compute([load(p) for p in argv[:split]], argv[split + 1:])))


_modules = {}


def _script(name):
    if name not in _modules:
        if os.path.basename(name) != name or not name.endswith(".py"):
            raise ValueError("not a script of " + HERE + ": " + name)
        spec = importlib.util.spec_from_file_location("sgl_oracle_" + name[:-3],
                                                      os.path.join(HERE, name))
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        _modules[name] = module
    return _modules[name]


def _read_line(stream):
    line = stream.readline()
    if not line:
        raise EOFError
    return line.rstrip("\n")


def serve(stdin=sys.stdin, stdout=sys.stdout):
    while True:
        try:
            header = _read_line(stdin).split()
        except EOFError:
            return
        try:
            if len(header) != 4 or header[0] != "run":
                raise ValueError("bad request: " + " ".join(header))
            name, n_inputs, n_args = header[1], int(header[2]), int(header[3])
            raw = [_read_line(stdin).split() for _ in range(n_inputs)]
            args = [_read_line(stdin) for _ in range(n_args)]
        except EOFError:
            return
        try:
            import numpy as np
            inputs = []
            for fields in raw:
                values = np.asarray([float(v) for v in fields[1:]], dtype=np.float64)
                if len(values) != int(fields[0]):
                    raise ValueError("input of %s values announced as %s" % (len(values), fields[0]))
                inputs.append(values)
            result = [float(v) for v in _script(name).compute(inputs, args)]
            stdout.write("ok %d\n%s\n" % (len(result), text(result)))
        except BaseException as error:  # SystemExit of a script included
            traceback.print_exc(file=sys.stderr)
            message = "%s: %s" % (type(error).__name__, error)
            stdout.write("error %s: %s\n" % (name, " ".join(message.split())))
        stdout.flush()


if __name__ == "__main__":
    serve()
