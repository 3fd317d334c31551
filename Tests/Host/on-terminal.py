#!/usr/bin/env python3
# Runs COMMAND on a terminal of its own, as a shell runs a command in the foreground: in a new session whose controlling
# terminal is a new pty, in the terminal's foreground process group, with its standard input on the terminal (its
# standard output and error stay what they are). At each SIGUSR1 it types ^C on the terminal, so that the terminal
# sends SIGINT to its whole foreground process group: COMMAND and what it runs in that group. It exits as COMMAND does.
#   on-terminal.py COMMAND...
import fcntl
import os
import signal
import sys
import termios


def main():
    master, slave = os.openpty()
    # Ctrl-C interrupts, whatever the system's defaults for a new terminal.
    attributes = termios.tcgetattr(slave)
    attributes[3] |= termios.ISIG
    attributes[6][termios.VINTR] = b"\x03"
    termios.tcsetattr(slave, termios.TCSANOW, attributes)
    signal.signal(signal.SIGUSR1, lambda *_: os.write(master, b"\x03"))
    pid = os.fork()
    if pid == 0:
        signal.signal(signal.SIGUSR1, signal.SIG_DFL)
        os.close(master)
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        if slave != 0:
            os.dup2(slave, 0)
            os.close(slave)
        try:
            os.execvp(sys.argv[1], sys.argv[1:])
        except OSError as error:
            print(f"on-terminal.py: {sys.argv[1]}: {error.strerror}", file=sys.stderr)
            os._exit(127)
    os.close(slave)
    _, status = os.waitpid(pid, 0)
    if os.WIFSIGNALED(status):
        signal.signal(os.WTERMSIG(status), signal.SIG_DFL)
        os.kill(os.getpid(), os.WTERMSIG(status))
    sys.exit(os.waitstatus_to_exitcode(status))


if __name__ == "__main__":
    main()
