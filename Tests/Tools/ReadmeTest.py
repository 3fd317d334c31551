#!/usr/bin/env python3
"""The README's first screen: the Linux developer's two commands (the demo and the whole test run) come in one block
before the studio's install, each a script of this checkout, and the test command is the one CI runs."""

import os
import re
import unittest

REPO = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
README = os.path.join(REPO, 'README.md')
# What a terminal or a repository page shows before it scrolls.
FIRST_SCREEN_LINES = 30
COMMANDS = ('bash scripts/demo.sh', 'bash scripts/test.sh')


def read_lines(path):
	with open(path, encoding='utf-8') as f:
		return f.read().splitlines()


class FirstScreen(unittest.TestCase):
	def setUp(self):
		self.lines = read_lines(README)

	def command_line(self, command):
		"""The number (from 1) of the README's first indented line that runs the command."""
		for number, line in enumerate(self.lines, 1):
			if line.startswith('    ') and re.match(re.escape(command) + r'(\s|$)', line.strip()):
				return number
		self.fail('the README never runs "%s"' % command)

	def test_the_two_commands_come_together_on_the_first_screen_before_the_install(self):
		install = next(number for number, line in enumerate(self.lines, 1) if line.startswith('## '))
		self.assertEqual(self.lines[install - 1], '## In Unreal Editor')
		demo, test = (self.command_line(command) for command in COMMANDS)
		self.assertEqual(test, demo + 1, 'the two commands are one block')
		self.assertLess(test, install)
		self.assertLessEqual(test, FIRST_SCREEN_LINES)
		# Each says what it does, on its line and in the lines that follow the block.
		for number, command in ((demo, COMMANDS[0]), (test, COMMANDS[1])):
			with self.subTest(command):
				self.assertIn('# ', self.lines[number - 1])
				script = command.split()[1]
				self.assertTrue(os.path.isfile(os.path.join(REPO, script)), script)
				self.assertTrue(any(line.startswith('- `%s`' % os.path.basename(script)) for line in self.lines[test:install]),
					'no line after the block says what %s does' % script)

	def test_ci_runs_the_readmes_test_command(self):
		ci = [line.strip() for line in read_lines(os.path.join(REPO, '.ci', 'run')) if line.strip() and not line.startswith('#')]
		self.assertIn('exec ' + COMMANDS[1], ci)


if __name__ == '__main__':
	unittest.main()
