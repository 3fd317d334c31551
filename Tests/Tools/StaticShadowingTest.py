#!/usr/bin/python3
"""Tests of the check for parameters and locals of static member functions that hide a data member: every such
declaration of the refused fixture is reported at its line with the member it hides, and the accepted fixture
gives nothing."""

import os
import re
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'Tools', 'EngineSurface'))

import static_shadowing as Check  # noqa: E402

FIXTURES = os.path.join(HERE, 'StaticShadowing')


def check(name):
	source = os.path.join(FIXTURES, 'Plugin', name)
	command = 'clang++ -std=c++20 -I%s -c %s -o %s.o' % (os.path.join(FIXTURES, 'Engine'), source, name)
	findings, errors = Check.run([(source, command)], [os.path.join(FIXTURES, 'Plugin')], 1)
	return source, findings, errors


class StaticMemberShadowing(unittest.TestCase):
	def test_every_hiding_parameter_and_local_is_reported_at_its_line(self):
		source, findings, errors = check('Refused.cpp')
		self.assertEqual(errors, [])
		expected = set()
		with open(source) as f:
			for line, text in enumerate(f, 1):
				marker = re.search(r'// hides: (.*)$', text)
				if marker:
					expected.update((line, member) for member in marker.group(1).split())
		self.assertGreater(len(expected), 10)
		reported = set()
		for path, line, _, message in findings:
			self.assertEqual(path, source)
			member = re.search(r'hides the data member (\S+)$', message).group(1)
			reported.add((line, member))
		self.assertEqual(sorted(reported), sorted(expected))

	def test_the_engine_prefix_other_scopes_and_macro_bodies_are_accepted(self):
		_, findings, errors = check('Accepted.cpp')
		self.assertEqual(errors, [])
		self.assertEqual(findings, [])

	def test_the_default_number_of_parsers_is_that_of_the_processors_the_check_may_run_on(self):
		# Fewer processors than the machine has, as a CI runner's or taskset's affinity gives them.
		processors = {sorted(os.sched_getaffinity(0))[0]}
		result = subprocess.run([sys.executable, Check.__file__, '--help'], stdout=subprocess.PIPE,
								stderr=subprocess.STDOUT, text=True, preexec_fn=lambda: os.sched_setaffinity(0, processors))
		self.assertEqual(result.returncode, 0, result.stdout)
		default = re.search(r'default: one for each processor[^,]*, (\d+)\)', ' '.join(result.stdout.split()))
		self.assertIsNotNone(default, result.stdout)
		self.assertEqual(int(default.group(1)), 1)

	def test_a_source_that_does_not_parse_is_an_error_not_a_pass(self):
		source = os.path.join(FIXTURES, 'Plugin', 'Refused.cpp')
		findings, errors = Check.run([(source, 'clang++ -std=c++20 -c %s -o x.o' % source)], [os.path.dirname(source)], 1)
		self.assertEqual(len(errors), 1)
		self.assertIn('EngineObject.h', errors[0])


if __name__ == '__main__':
	unittest.main()
