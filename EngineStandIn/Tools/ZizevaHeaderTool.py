#!/usr/bin/env python3
"""Header tool of the engine stand-in.

Reads the headers of one module and, for every header, writes
  <Inc>/<Header>.generated.h   the expansions of GENERATED_BODY() and the StaticStruct/StaticEnum
                               declarations (only for headers that declare reflected types), and
  <Src>/<path>/<Header>.gen.cpp the reflection tables of its types, registered with CoreUObject
                               (empty for headers without reflected types).
Files are rewritten only when their text changes, so unchanged headers do not cause rebuilds.

The tool is a tokenizer and a small declaration parser: it understands comments, string literals,
preprocessor conditions (properties inside #if WITH_EDITORONLY_DATA are registered under the same
condition), namespaces, nested types and multi-line specifier lists. Member types are not parsed
here: the generated C++ takes them from decltype() of each member, so the compiler classifies them.

As the engine's header tool does, it refuses a UFUNCTION (or a dynamic delegate declared in a class) whose
parameter has the name of a property of the class or of a reflected class it derives from; a base class of
another module is looked up in the headers under --class-search-dir, and --depfile lists the headers read.
"""

import argparse
import os
import re
import sys

# ----------------------------------------------------------------------------------------------------
# Tokens

_TOKEN_RE = re.compile(r'''
	(?P<ws>[ \t\r\f\v]+)
	| (?P<nl>\n)
	| (?P<lcomment>//[^\n]*)
	| (?P<bcomment>/\*.*?\*/)
	| (?P<rawstring>(?:u8|u|U|L)?R"(?P<delim>[^()\\\s]{0,16})\(.*?\)(?P=delim)")
	| (?P<string>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
	| (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])*')
	| (?P<ident>[A-Za-z_][A-Za-z0-9_]*)
	| (?P<number>\.?[0-9](?:[eEpP][+-]|[0-9A-Za-z_.']|)*)
	| (?P<punct>::|->|\.\.\.|[{}()\[\];,<>=:*&~!+\-/%^|?.#@\\$])
''', re.S | re.X)


class Token:
	__slots__ = ('kind', 'text', 'line', 'cond', 'comments')

	def __init__(self, kind, text, line, cond):
		self.kind = kind
		self.text = text
		self.line = line
		self.cond = cond
		self.comments = []

	def __repr__(self):
		return '%s(%r@%d)' % (self.kind, self.text, self.line)


class ToolError(Exception):
	pass


class Comment:
	__slots__ = ('text', 'line', 'end_line')

	def __init__(self, text, line, end_line):
		self.text = text
		self.line = line
		self.end_line = end_line


def _logical_line_end(text, pos):
	"""End of a preprocessor line starting at pos (handles backslash continuations)."""
	n = len(text)
	while True:
		nl = text.find('\n', pos)
		if nl < 0:
			return n
		back = nl - 1
		if back >= 0 and text[back] == '\r':
			back -= 1
		if back >= 0 and text[back] == '\\':
			pos = nl + 1
			continue
		return nl


def _strip_directive_comments(s):
	s = re.sub(r'/\*.*?\*/', ' ', s, flags=re.S)
	s = re.sub(r'//.*', '', s)
	return s.replace('\\\n', ' ').strip()


class _CondFrame:
	def __init__(self, cond, guard=False):
		self.branches = [cond]  # conditions of the branches seen so far
		self.current = cond  # condition of the active branch (None: always true)
		self.guard = guard


def tokenize(text, path):
	"""Splits a header into tokens, attaching comments to the token that follows them and recording the
	preprocessor condition every token sits under. An include guard (#ifndef X / #define X opening the
	file) is not a condition; text under #if 0 is dropped."""
	tokens = []
	pending_comments = []
	frames = []
	line = 1
	pos = 0
	n = len(text)
	at_line_start = True
	directives_seen = 0
	guard_candidate = None
	directive_re = re.compile(r'[ \t]*#')

	def active_cond():
		return tuple(f.current for f in frames if not f.guard and f.current is not None)

	def skipping():
		return any(not f.guard and f.current is not None and f.current.strip() == '0' for f in frames)

	while pos < n:
		if at_line_start:
			m = directive_re.match(text, pos)
			if m:
				end = _logical_line_end(text, pos)
				directive = _strip_directive_comments(text[m.end():end])
				dm = re.match(r'(\w+)\s*(.*)', directive, re.S)
				name, rest = (dm.group(1), dm.group(2).strip()) if dm else ('', '')
				candidate, guard_candidate = guard_candidate, None
				if name in ('if', 'ifdef', 'ifndef'):
					if name == 'ifdef':
						cond = 'defined(%s)' % rest
					elif name == 'ifndef':
						cond = '!defined(%s)' % rest
					else:
						cond = rest
					frame = _CondFrame(cond)
					frames.append(frame)
					if name == 'ifndef' and directives_seen == 0 and not tokens:
						guard_candidate = (frame, rest)
				elif name in ('elif', 'else'):
					if not frames:
						raise ToolError('%s:%d: #%s without #if' % (path, line, name))
					f = frames[-1]
					prior = ' && '.join('!(%s)' % c for c in f.branches)
					if name == 'elif':
						f.current = '%s && (%s)' % (prior, rest)
						f.branches.append(rest)
					else:
						f.current = prior
				elif name == 'endif':
					if not frames:
						raise ToolError('%s:%d: #endif without #if' % (path, line))
					frames.pop()
				elif name == 'define' and candidate is not None:
					frame, macro = candidate
					if rest.split()[:1] == [macro] and frames and frames[-1] is frame:
						frame.guard = True
				directives_seen += 1
				line += text.count('\n', pos, end)
				pos = end
				continue
		m = _TOKEN_RE.match(text, pos)
		if not m:
			raise ToolError('%s:%d: cannot read %r' % (path, line, text[pos:pos + 20]))
		kind = m.lastgroup
		s = m.group(0)
		pos = m.end()
		if kind == 'nl':
			line += 1
			at_line_start = True
			continue
		if kind == 'ws':
			continue
		at_line_start = False
		if kind in ('lcomment', 'bcomment'):
			if not skipping():
				pending_comments.append(Comment(s, line, line + s.count('\n')))
			line += s.count('\n')
			continue
		start_line = line
		line += s.count('\n')
		if skipping():
			continue
		if kind in ('rawstring', 'delim'):
			kind = 'string'
		tok = Token(kind, s, start_line, active_cond())
		tok.comments = pending_comments
		pending_comments = []
		tokens.append(tok)
	if any(not f.guard for f in frames):
		raise ToolError('%s: unterminated #if' % path)
	return tokens


# ----------------------------------------------------------------------------------------------------
# Comments to tool tips

def _comment_group(comments):
	"""The group of adjacent comments closest to the declaration."""
	group = []
	for c in reversed(comments):
		if group and c.end_line < group[0].line - 1:
			break
		group.insert(0, c)
	return [c for c in group if not c.text.startswith('//~')]


def comment_metadata(comments):
	group = _comment_group(comments)
	if not group:
		return None, None
	raw = '\n'.join(c.text for c in group)
	lines = []
	for c in group:
		t = c.text
		if t.startswith('/*'):
			t = t[2:-2]
			if t.startswith('*'):
				t = t[1:]
			for ln in t.split('\n'):
				ln = ln.strip()
				if ln.startswith('*'):
					ln = ln[1:]
					if ln.startswith(' '):
						ln = ln[1:]
				lines.append(ln.rstrip())
		else:
			t = t[2:]
			while t.startswith('/'):
				t = t[1:]
			if t.startswith(' '):
				t = t[1:]
			lines.append(t.rstrip())
	while lines and not lines[0].strip():
		lines.pop(0)
	while lines and not lines[-1].strip():
		lines.pop()
	tip = '\n'.join(ln.strip() for ln in lines)
	return raw, tip if tip else None


# ----------------------------------------------------------------------------------------------------
# Specifier lists: USTRUCT(BlueprintType, meta=(DisplayName="X")) and the like

def _decode_string(tok, path):
	s = tok.text
	m = re.match(r'(?:u8|u|U|L)?R"([^(]*)\((.*)\)\1"$', s, re.S)
	if m:
		return m.group(2)
	m = re.match(r'(?:u8|u|U|L)?"(.*)"$', s, re.S)
	if not m:
		raise ToolError('%s:%d: bad string %s' % (path, tok.line, s))
	body = m.group(1)
	out = []
	i = 0
	esc = {'n': '\n', 't': '\t', 'r': '\r', '\\': '\\', '"': '"', "'": "'", '0': '\0', 'a': '\a', 'b': '\b', 'f': '\f', 'v': '\v', '?': '?'}
	while i < len(body):
		ch = body[i]
		if ch == '\\' and i + 1 < len(body):
			nx = body[i + 1]
			if nx in esc:
				out.append(esc[nx])
				i += 2
				continue
			if nx == 'x':
				m2 = re.match(r'[0-9A-Fa-f]+', body[i + 2:])
				out.append(chr(int(m2.group(0), 16)))
				i += 2 + len(m2.group(0))
				continue
			if nx in 'uU':
				k = 4 if nx == 'u' else 8
				out.append(chr(int(body[i + 2:i + 2 + k], 16)))
				i += 2 + k
				continue
			out.append(nx)
			i += 2
			continue
		out.append(ch)
		i += 1
	return ''.join(out)


def _split_top(tokens, sep=','):
	"""Splits a token list at separators that are not inside brackets."""
	parts, cur, depth = [], [], 0
	for t in tokens:
		if t.text in ('(', '[', '{'):
			depth += 1
		elif t.text in (')', ']', '}'):
			depth -= 1
		if depth == 0 and t.text == sep and t.kind == 'punct':
			parts.append(cur)
			cur = []
		else:
			cur.append(t)
	if cur:
		parts.append(cur)
	return parts


def _value_text(tokens, path):
	if not tokens:
		return ''
	if len(tokens) == 1 and tokens[0].kind == 'string':
		return _decode_string(tokens[0], path)
	if tokens[0].text == '(' and tokens[-1].text == ')':
		items = _split_top(tokens[1:-1])
		return ', '.join(_value_text(it, path) for it in items)
	# Adjacent string literals concatenate.
	if all(t.kind == 'string' for t in tokens):
		return ''.join(_decode_string(t, path) for t in tokens)
	return ''.join(t.text for t in tokens)


class Specifiers:
	def __init__(self):
		self.items = []  # (name, value or None), in order
		self.meta = []  # (key, value), in order


def parse_specifiers(tokens, path, meta_only=False):
	specs = Specifiers()
	for item in _split_top(tokens):
		if not item:
			continue
		key_tok = item[0]
		if key_tok.kind != 'ident':
			raise ToolError('%s:%d: unexpected %r in specifier list' % (path, key_tok.line, key_tok.text))
		key = key_tok.text
		rest = item[1:]
		if key.lower() == 'meta' and not meta_only:
			if rest and rest[0].text == '=':
				rest = rest[1:]
			if not rest or rest[0].text != '(' or rest[-1].text != ')':
				raise ToolError('%s:%d: meta needs a parenthesised list' % (path, key_tok.line))
			inner = parse_specifiers(rest[1:-1], path, meta_only=True)
			specs.meta.extend(inner.meta)
			continue
		if rest and rest[0].text == '=':
			value = _value_text(rest[1:], path)
		elif rest and rest[0].text == '(':
			value = _value_text(rest, path)
		elif rest:
			raise ToolError('%s:%d: unexpected %r after %s' % (path, rest[0].line, rest[0].text, key))
		else:
			value = None
		if meta_only:
			specs.meta.append((key, '' if value is None else value))
		else:
			specs.items.append((key, value))
	return specs


# ----------------------------------------------------------------------------------------------------
# Declarations

class PropertyDecl:
	def __init__(self):
		self.name = None
		self.type_text = ''
		self.line = 0
		self.cond = ()
		self.specs = None
		self.bitfield = False
		self.access = 'public'
		self.tooltip = None
		self.comment = None


class FunctionDecl:
	"""A UFUNCTION, or a dynamic delegate's signature, with its named parameters: [(name, line)]. A UFUNCTION also
	has its specifiers, result type (None for void), parameter types ([(type, name)]) and their property flags,
	whether it is static or const, its access and its condition; the source gets the native code that calls it
	from ProcessEvent and the properties of its parameters."""

	def __init__(self, name, params):
		self.name = name
		self.params = params
		self.specs = None  # None for a dynamic delegate
		self.result = None
		self.param_types = []
		self.param_flags = []
		self.is_static = False
		self.is_const = False
		self.access = 'public'
		self.cond = ()
		self.line = 0


class TypeDecl:
	def __init__(self, kind):
		self.kind = kind  # 'struct', 'class', 'enum' or 'iinterface' (the I-class of a UINTERFACE)
		self.name = None
		self.scope = []  # enclosing namespaces and types, outermost first: ('namespace'|'type', name)
		self.specs = None
		self.line = 0
		self.cond = ()
		self.bases = []
		self.exported = False  # the declaration carries its module's *_API (the whole type is exported)
		self.body_lines = []  # (line, macro name)
		self.properties = []
		self.tooltip = None
		self.comment = None
		self.is_class_keyword = False
		self.has_default_ctor = False
		self.has_oi_ctor = False
		self.has_other_ctor = False
		self.is_interface = False  # the U-class of a UINTERFACE
		self.functions = []  # the UFUNCTIONs and dynamic delegates declared in the type: FunctionDecl
		# enums
		self.enum_form = None  # 'EnumClass', 'Namespaced', 'Regular'
		self.underlying = None
		self.enumerators = []  # (name, cond, [(key, value)])

	def namespaces(self):
		return [n for k, n in self.scope if k == 'namespace']

	def qualified(self):
		return '::'.join([n for _, n in self.scope] + [self.name])

	def mangled(self):
		return '_'.join([n.replace('::', '_') for _, n in self.scope] + [self.name])


def _match(tokens, i, open_text, close_text):
	"""Index just past the bracket that closes tokens[i]."""
	depth = 0
	n = len(tokens)
	while i < n:
		t = tokens[i].text
		if tokens[i].kind == 'punct':
			if t == open_text:
				depth += 1
			elif t == close_text:
				depth -= 1
				if depth == 0:
					return i + 1
		i += 1
	raise ToolError('unbalanced %s' % open_text)


def _skip_angles(tokens, i):
	"""tokens[i] is '<' of a template argument list; index past the matching '>'."""
	depth = 0
	n = len(tokens)
	while i < n:
		t = tokens[i]
		if t.kind == 'punct':
			if t.text in ('(', '[', '{'):
				i = _match(tokens, i, t.text, {'(': ')', '[': ']', '{': '}'}[t.text])
				continue
			if t.text == '<':
				depth += 1
			elif t.text == '>':
				depth -= 1
				if depth == 0:
					return i + 1
			elif t.text in (';',):
				return i
		i += 1
	return i


def _split_parameters(tokens):
	"""Splits a parameter (or macro argument) list at its top-level commas; template arguments count as nested."""
	parts, cur, depth = [], [], 0
	for k, tok in enumerate(tokens):
		if tok.kind == 'punct':
			if tok.text in ('(', '[', '{') or (tok.text == '<' and k > 0 and tokens[k - 1].kind == 'ident'):
				depth += 1
			elif tok.text in (')', ']', '}') or (tok.text == '>' and depth > 0):
				depth -= 1
			elif tok.text == ',' and depth == 0:
				parts.append(cur)
				cur = []
				continue
		cur.append(tok)
	if cur:
		parts.append(cur)
	return parts


# Words that end a parameter's type rather than name it (an unnamed `unsigned int`, `bool`, `void`).
_TYPE_WORDS = {'void', 'bool', 'char', 'short', 'int', 'long', 'float', 'double', 'signed', 'unsigned', 'const', 'volatile'}
_QUALIFIERS = {'const', 'volatile', 'struct', 'class', 'enum', 'typename'}


def _parameter_head(tokens):
	"""The tokens of a declared parameter before its default value or array bounds, without UPARAM(...)."""
	head = []
	k = 0
	while k < len(tokens):
		tok = tokens[k]
		if tok.text == 'UPARAM' and k + 1 < len(tokens) and tokens[k + 1].text == '(':
			k = _match(tokens, k + 1, '(', ')')
			continue
		if tok.kind == 'punct' and tok.text in ('=', '['):
			break
		head.append(tok)
		k += 1
	return head


def _parameter_name(tokens):
	"""(name, line) of a declared function parameter, or None when it has no name."""
	head = _parameter_head(tokens)
	if not head or head[-1].kind != 'ident' or head[-1].text in _TYPE_WORDS or (len(head) > 1 and head[-2].text == '::'):
		return None
	if not [tok for tok in head[:-1] if tok.text not in _QUALIFIERS]:
		return None
	return head[-1].text, head[-1].line


def _parameter_type(tokens, named=True):
	"""The type of a declared parameter as it is stored in the parameter block: without its name, default value or
	UPARAM(...), a reference or const value taken by value."""
	head = _parameter_head(tokens)
	return _parameter_value_type(_join_tokens(head[:-1] if named else head))


# Types whose const reference parameter the engine's header tool reflects as a plain input, CPF_Parm alone.
_CONST_REFERENCE_AS_VALUE = {'FString'}


def _parameter_flags(tokens, named=True):
	"""The property flags of a declared parameter as the engine's header tool sets them: every parameter CPF_Parm, a
	non-const reference CPF_OutParm, a const reference CPF_ConstParm | CPF_OutParm | CPF_ReferenceParm (a const
	FString reference nothing more), a const value CPF_ConstParm."""
	head = _parameter_head(tokens)
	text = _join_tokens(head[:-1] if named else head).strip()
	flags = CPF['Parm']
	if text.endswith('&'):
		if not text.startswith('const '):
			flags |= CPF['OutParm']
		elif _parameter_value_type(text) not in _CONST_REFERENCE_AS_VALUE:
			flags |= CPF['ConstParm'] | CPF['OutParm'] | CPF['ReferenceParm']
	elif text.startswith('const ') and '*' not in text:
		flags |= CPF['ConstParm']
	return flags


def _parameter_value_type(text):
	text = text.strip()
	if text.endswith('&'):
		text = text[:-1].strip()
		if text.startswith('const '):
			text = text[len('const '):]
	elif text.startswith('const ') and '*' not in text:
		text = text[len('const '):]
	return text


_DYNAMIC_DELEGATE_RE = re.compile(r'DECLARE_DYNAMIC_(?:MULTICAST_)?(?:SPARSE_)?DELEGATE\w*$')
_ACCESS = ('public', 'protected', 'private')
_BODY_MACROS = ('GENERATED_BODY', 'GENERATED_USTRUCT_BODY', 'GENERATED_UCLASS_BODY', 'GENERATED_UINTERFACE_BODY', 'GENERATED_IINTERFACE_BODY')


class HeaderParser:
	def __init__(self, path, tokens):
		self.path = path
		self.t = tokens
		self.types = []
		self.interfaces = set()  # U-class names of the UINTERFACEs met so far

	def error(self, tok, msg):
		raise ToolError('%s:%d: %s' % (self.path, tok.line if tok else 0, msg))

	def parse(self):
		self._parse_scope(0, len(self.t), [], None)
		return self.types

	# Scope walker: namespaces and class bodies recurse; other braces are skipped whole.
	def _parse_scope(self, i, end, scope, owner):
		t = self.t
		access = None
		if owner is not None:
			access = 'private' if owner.is_class_keyword else 'public'
		pending = None  # (macro, specs, token) of a USTRUCT/UCLASS/UENUM waiting for its declaration
		while i < end:
			tok = t[i]
			text = tok.text
			if tok.kind == 'ident':
				if text in ('USTRUCT', 'UCLASS', 'UENUM', 'UINTERFACE'):
					if i + 1 >= end or t[i + 1].text != '(':
						self.error(tok, '%s needs a specifier list' % text)
					close = _match(t, i + 1, '(', ')')
					pending = (text, parse_specifiers(t[i + 2:close - 1], self.path), tok)
					i = close
					continue
				if text in ('UFUNCTION', 'UDELEGATE', 'UPARAM', 'UMETA'):
					specs = None
					if i + 1 < end and t[i + 1].text == '(':
						close = _match(t, i + 1, '(', ')')
						if text == 'UFUNCTION':
							specs = parse_specifiers(t[i + 2:close - 1], self.path)
						i = close
					else:
						i += 1
					if text == 'UFUNCTION' and owner is not None:
						i = self._parse_function(i, end, owner, specs or Specifiers(), access, tok)
					continue
				if _DYNAMIC_DELEGATE_RE.match(text) and owner is not None and i + 1 < end and t[i + 1].text == '(':
					close = _match(t, i + 1, '(', ')')
					self._parse_dynamic_delegate(tok, t[i + 2:close - 1], owner)
					i = close
					continue
				if text == 'UPROPERTY':
					if owner is None:
						self.error(tok, 'UPROPERTY outside a reflected type')
					i = self._parse_property(i, end, owner, access)
					continue
				if text in _BODY_MACROS:
					if owner is None:
						self.error(tok, '%s outside a reflected type' % text)
					owner.body_lines.append((tok.line, text))
					if i + 1 < end and t[i + 1].text == '(':
						i = _match(t, i + 1, '(', ')')
					else:
						i += 1
					if owner.kind == 'class':
						access = 'public' if text == 'GENERATED_UCLASS_BODY' else 'private'
					continue
				if text in _ACCESS and i + 1 < end and t[i + 1].text == ':' and owner is not None:
					access = text
					i += 2
					continue
				if text == 'template' and i + 1 < end and t[i + 1].text == '<':
					i = _skip_angles(t, i + 1)
					continue
				if text == 'namespace':
					j = i + 1
					names = []
					while j < end and (t[j].kind == 'ident' or t[j].text == '::'):
						if t[j].kind == 'ident':
							names.append(t[j].text)
						j += 1
					if j < end and t[j].text == '{':
						close = _match(t, j, '{', '}')
						if pending and pending[0] == 'UENUM' and len(names) == 1:
							self._parse_namespaced_enum(pending, names[0], j, close, scope)
							pending = None
						else:
							inner = scope + [('namespace', n) for n in names] if names else scope
							self._parse_scope(j + 1, close - 1, inner, None)
						i = close
						continue
					i = j
					continue
				if text == 'enum':
					if pending and pending[0] == 'UENUM':
						i = self._parse_enum(pending, i, end, scope)
						pending = None
						continue
					i = self._skip_declaration(i, end)
					continue
				if text in ('struct', 'class', 'union') and not (i > 0 and t[i - 1].text in ('friend', 'enum')):
					head_end, is_def = self._class_head(i, end)
					if is_def:
						decl = None
						if pending and pending[0] in ('USTRUCT', 'UCLASS', 'UINTERFACE'):
							decl = self._make_type(pending, i, head_end, scope)
							pending = None
						name = self._head_name(i + 1, head_end) if decl is None else decl.name
						if decl is None and name and name.startswith('I') and 'U' + name[1:] in self.interfaces:
							decl = self._make_iinterface(name, i, scope)
						close = _match(t, head_end, '{', '}')
						self._parse_scope(head_end + 1, close - 1, scope + [('type', name or '')], decl)
						if decl is not None:
							self._finish_type(decl, t[head_end])
						i = close
						continue
					i = head_end
					continue
				if owner is not None and text == owner.name and i + 1 < end and t[i + 1].text == '(' and \
						(i == 0 or t[i - 1].text not in ('~', '::', 'operator')):
					close = _match(t, i + 1, '(', ')')
					params = t[i + 2:close - 1]
					ptext = [p.text for p in params]
					if not ptext or ptext == ['void']:
						owner.has_default_ctor = True
					elif 'FObjectInitializer' in ptext:
						owner.has_oi_ctor = True
					else:
						owner.has_other_ctor = True
					i = close
					continue
			elif text == '{':
				i = _match(t, i, '{', '}')
				continue
			elif text == '(':
				i = _match(t, i, '(', ')')
				continue
			i += 1
		if pending:
			self.error(pending[2], '%s is not followed by a declaration' % pending[0])

	def _skip_declaration(self, i, end):
		"""Skips an enum (or similar) declaration: up to its ';' including any braces."""
		t = self.t
		while i < end:
			if t[i].text == '{':
				i = _match(t, i, '{', '}')
				continue
			if t[i].text == ';':
				return i + 1
			i += 1
		return i

	def _class_head(self, i, end):
		"""Returns (index of '{' or the stopping token, whether this is a class definition)."""
		t = self.t
		j = i + 1
		in_bases = False
		while j < end:
			tx = t[j].text
			if tx == '{':
				return j, True
			if tx == ':' and t[j].kind == 'punct':
				in_bases = True
			elif tx == ';' or (not in_bases and tx in (')', ',', '=', '*', '&') and t[j].kind == 'punct'):
				return j, False
			if tx == '(':
				# alignas(...), UE_DEPRECATED(...) and the like before the name
				prev = t[j - 1].text if j > 0 else ''
				if prev in ('alignas', '__attribute__') or re.match(r'^[A-Z0-9_]+$', prev):
					j = _match(t, j, '(', ')')
					continue
				return j, False
			if tx == '<':
				j = _skip_angles(t, j)
				continue
			if tx == '[':
				j = _match(t, j, '[', ']')
				continue
			j += 1
		return j, False

	def _head_name(self, i, head_end):
		t = self.t
		names = []
		j = i
		while j < head_end:
			tok = t[j]
			if tok.text == ':' and tok.kind == 'punct':
				break
			if tok.text == '(':
				j = _match(t, j, '(', ')')
				continue
			if tok.text == '[':
				j = _match(t, j, '[', ']')
				continue
			if tok.text == '<':
				j = _skip_angles(t, j)
				continue
			if tok.kind == 'ident' and tok.text not in ('final', 'alignas') and not tok.text.endswith('_API'):
				names.append(tok.text)
			j += 1
		return names[-1] if names else None

	def _make_type(self, pending, i, head_end, scope):
		macro, specs, mtok = pending
		t = self.t
		decl = TypeDecl('struct' if macro == 'USTRUCT' else 'class')
		decl.is_interface = macro == 'UINTERFACE'
		decl.specs = specs
		decl.scope = list(scope)
		decl.line = mtok.line
		decl.cond = mtok.cond
		decl.is_class_keyword = t[i].text == 'class'
		decl.comment, decl.tooltip = comment_metadata(mtok.comments)
		decl.name = self._head_name(i + 1, head_end)
		if not decl.name:
			self.error(t[i], '%s without a name' % macro)
		# Bases after a single ':'
		j = i + 1
		while j < head_end and not (t[j].text == ':' and t[j].kind == 'punct'):
			if t[j].text == '(':
				j = _match(t, j, '(', ')')
				continue
			if t[j].kind == 'ident' and t[j].text.endswith('_API'):
				decl.exported = True
			j += 1
		if j < head_end:
			for part in _split_top(t[j + 1:head_end]):
				words = [p for p in part if p.text not in ('public', 'protected', 'private', 'virtual')]
				decl.bases.append(_join_tokens(words))
		if decl.kind == 'class':
			if not decl.name.startswith(('U', 'A')):
				self.error(t[i], 'reflected class %s must start with U or A' % decl.name)
			if not decl.bases:
				self.error(t[i], 'reflected class %s needs a base class' % decl.name)
		else:
			if not decl.name.startswith('F'):
				self.error(t[i], 'reflected struct %s must start with F' % decl.name)
		if decl.is_interface:
			if not decl.name.startswith('U'):
				self.error(t[i], 'the UINTERFACE class %s must start with U' % decl.name)
			self.interfaces.add(decl.name)
		self.types.append(decl)
		return decl

	def _make_iinterface(self, name, i, scope):
		decl = TypeDecl('iinterface')
		decl.name = name
		decl.scope = list(scope)
		decl.line = self.t[i].line
		decl.cond = self.t[i].cond
		decl.is_class_keyword = self.t[i].text == 'class'
		self.types.append(decl)
		return decl

	def _finish_type(self, decl, brace_tok):
		if not decl.body_lines:
			self.error(brace_tok, '%s %s has no GENERATED_BODY()' % (decl.kind, decl.name))
		if len(decl.body_lines) > 1:
			self.error(brace_tok, '%s %s has more than one generated body' % (decl.kind, decl.name))
		if decl.kind == 'class' and decl.body_lines[0][1] in ('GENERATED_UCLASS_BODY', 'GENERATED_UINTERFACE_BODY'):
			decl.has_oi_ctor = True

	def _parse_function(self, i, end, owner, specs, access, macro_tok):
		"""Reads the declaration after a UFUNCTION(...): its name, result and parameters. Returns the index of the
		'(' that opens the parameters, so that the scope walker skips them and the body."""
		t = self.t
		j = i
		head = []
		while j < end and t[j].text not in ('(', ';', '{'):
			if t[j].text == '<':
				k = _skip_angles(t, j)
				head.extend(t[j:k])
				j = k
				continue
			# UE_DEPRECATED(...) and the like before the declaration
			if t[j].kind == 'ident' and re.match(r'^[A-Z0-9_]+$', t[j].text) and j + 1 < end and t[j + 1].text == '(':
				j = _match(t, j + 1, '(', ')')
				continue
			head.append(t[j])
			j += 1
		if j >= end or t[j].text != '(' or j == i or t[j - 1].kind != 'ident':
			self.error(t[i - 1] if i > 0 else None, 'UFUNCTION is not followed by a function declaration')
		close = _match(t, j, '(', ')')
		parts = _split_parameters(t[j + 1:close - 1])
		params = [_parameter_name(p) for p in parts]
		function = FunctionDecl(t[j - 1].text, [p for p in params if p])
		function.specs = specs
		function.access = access
		function.cond = macro_tok.cond
		function.line = macro_tok.line
		words = [tok for tok in head[:-1] if not (tok.kind == 'ident' and (tok.text in ('virtual', 'inline', 'FORCEINLINE', 'explicit')
			or tok.text.endswith('_API')))]
		function.is_static = any(tok.text == 'static' for tok in words)
		result = _join_tokens([tok for tok in words if tok.text != 'static'])
		function.result = None if result == 'void' else _parameter_value_type(result)
		for index, (part, named) in enumerate(zip(parts, params)):
			if not part or (len(part) == 1 and part[0].text == 'void'):
				continue
			function.param_types.append((_parameter_type(part, named is not None), named[0] if named else 'Parm%d' % index))
			function.param_flags.append(_parameter_flags(part, named is not None))
		k = close
		while k < end and t[k].text not in (';', '{', '='):
			if t[k].text == 'const':
				function.is_const = True
			k += 1
		owner.functions.append(function)
		return j

	def _parse_dynamic_delegate(self, macro_tok, args, owner):
		"""DECLARE_DYNAMIC_[MULTICAST_][SPARSE_]DELEGATE[_RetVal][_<N>Param(s)](...) in a type: the arguments after
		the delegate's name (and, for a sparse one, its owning class and property) are type, name pairs."""
		parts = _split_parameters(args)
		first = 1 if '_RetVal' in macro_tok.text else 0
		if len(parts) <= first or len(parts[first]) != 1:
			self.error(macro_tok, '%s without a delegate name' % macro_tok.text)
		name = parts[first][0].text
		rest = parts[first + (3 if '_SPARSE_' in macro_tok.text else 1):]
		params = [(part[-1].text, part[-1].line) for part in rest[1::2] if part and part[-1].kind == 'ident']
		owner.functions.append(FunctionDecl(name, params))

	def _parse_property(self, i, end, owner, access):
		t = self.t
		mtok = t[i]
		if i + 1 >= end or t[i + 1].text != '(':
			self.error(mtok, 'UPROPERTY needs a specifier list')
		close = _match(t, i + 1, '(', ')')
		specs = parse_specifiers(t[i + 2:close - 1], self.path)
		# The declaration runs to the ';' at depth 0.
		j = close
		depth = 0
		decl_tokens = []
		while j < end:
			tok = t[j]
			if tok.kind == 'punct':
				if tok.text in ('(', '[', '{'):
					depth += 1
				elif tok.text in (')', ']', '}'):
					depth -= 1
				elif tok.text == ';' and depth == 0:
					break
			decl_tokens.append(tok)
			j += 1
		if j >= end:
			self.error(mtok, 'UPROPERTY declaration without ";"')
		# Split at the initializer, bit-field width or array bound.
		split = len(decl_tokens)
		angle = 0
		for k, tok in enumerate(decl_tokens):
			if tok.kind != 'punct':
				continue
			if tok.text == '<':
				angle += 1
			elif tok.text == '>':
				angle -= 1
			elif angle <= 0 and tok.text in ('=', '{', '[', ':'):
				split = k
				break
			elif angle <= 0 and tok.text == '(':
				self.error(tok, 'UPROPERTY on a function declaration')
		head = decl_tokens[:split]
		names = [k for k, tok in enumerate(head) if tok.kind == 'ident']
		if not names:
			self.error(mtok, 'UPROPERTY without a member name')
		prop = PropertyDecl()
		prop.name = head[names[-1]].text
		prop.type_text = _join_tokens(head[:names[-1]])
		prop.line = mtok.line
		prop.cond = mtok.cond
		prop.specs = specs
		prop.access = access or 'public'
		# A fixed-size array needs nothing here: the generated code takes the element count from decltype.
		prop.bitfield = split < len(decl_tokens) and decl_tokens[split].text == ':'
		if head[:names[-1]] and head[0].text == 'static':
			self.error(mtok, 'UPROPERTY on a static member')
		prop.comment, prop.tooltip = comment_metadata(mtok.comments)
		owner.properties.append(prop)
		return j + 1

	def _parse_enum_body(self, decl, open_i, close_i):
		t = self.t
		for item in _split_top(t[open_i + 1:close_i - 1]):
			if not item:
				continue
			meta = []
			name_tok = None
			k = 0
			while k < len(item):
				tok = item[k]
				if tok.text == 'UMETA' and k + 1 < len(item) and item[k + 1].text == '(':
					close = k + 1
					depth = 0
					while close < len(item):
						if item[close].text == '(':
							depth += 1
						elif item[close].text == ')':
							depth -= 1
							if depth == 0:
								break
						close += 1
					meta.extend(parse_specifiers(item[k + 2:close], self.path, meta_only=True).meta)
					k = close + 1
					continue
				if name_tok is None and tok.kind == 'ident':
					name_tok = tok
				k += 1
			if name_tok is None:
				self.error(item[0], 'unreadable enumerator')
			comment, tip = comment_metadata(name_tok.comments)
			if tip and not any(k2 == 'ToolTip' for k2, _ in meta):
				meta.append(('ToolTip', tip))
			if comment and not any(k2 == 'Comment' for k2, _ in meta):
				meta.append(('Comment', comment))
			decl.enumerators.append((name_tok.text, name_tok.cond, meta))

	def _new_enum(self, pending, scope):
		macro, specs, mtok = pending
		decl = TypeDecl('enum')
		decl.specs = specs
		decl.scope = list(scope)
		decl.line = mtok.line
		decl.cond = mtok.cond
		decl.comment, decl.tooltip = comment_metadata(mtok.comments)
		return decl

	def _parse_enum(self, pending, i, end, scope):
		t = self.t
		decl = self._new_enum(pending, scope)
		j = i + 1
		scoped = False
		if j < end and t[j].text in ('class', 'struct'):
			scoped = True
			j += 1
		while j < end and t[j].kind == 'ident' and t[j].text.endswith('_API'):
			j += 1
		if j >= end or t[j].kind != 'ident':
			self.error(t[i], 'UENUM without a name')
		decl.name = t[j].text
		j += 1
		if j < end and t[j].text == ':':
			k = j + 1
			while k < end and t[k].text != '{':
				k += 1
			decl.underlying = _join_tokens(t[j + 1:k])
			j = k
		if j >= end or t[j].text != '{':
			self.error(t[i], 'UENUM %s without a body' % decl.name)
		close = _match(t, j, '{', '}')
		decl.enum_form = 'EnumClass' if scoped else 'Regular'
		self._parse_enum_body(decl, j, close)
		self.types.append(decl)
		i = close
		while i < end and t[i].text != ';':
			i += 1
		return i + 1

	def _parse_namespaced_enum(self, pending, ns_name, open_i, close_i, scope):
		t = self.t
		decl = self._new_enum(pending, scope)
		decl.name = ns_name
		decl.enum_form = 'Namespaced'
		j = open_i + 1
		while j < close_i and t[j].text != 'enum':
			j += 1
		if j >= close_i:
			self.error(t[open_i], 'UENUM namespace %s without an enum' % ns_name)
		k = j + 1
		if t[k].kind == 'ident' and t[k].text != 'Type':
			self.error(t[k], 'the enum inside UENUM namespace %s must be named Type' % ns_name)
		k += 1
		if t[k].text == ':':
			m = k + 1
			while m < close_i and t[m].text != '{':
				m += 1
			decl.underlying = _join_tokens(t[k + 1:m])
			k = m
		if t[k].text != '{':
			self.error(t[k], 'UENUM namespace %s: enum without a body' % ns_name)
		close = _match(t, k, '{', '}')
		self._parse_enum_body(decl, k, close)
		self.types.append(decl)


def _join_tokens(tokens):
	out = ''
	prev = None
	for tok in tokens:
		s = tok.text
		if prev is not None:
			if (prev.kind in ('ident', 'number') and tok.kind in ('ident', 'number')) or \
					(prev.text == ',' and prev.kind == 'punct'):
				out += ' '
		out += s
		prev = tok
	return out


# ----------------------------------------------------------------------------------------------------
# Flags (values match EPropertyFlags, EClassFlags and EStructFlags of UObject/ObjectMacros.h)

CPF = {
	'Edit': 0x1, 'ConstParm': 0x2, 'BlueprintVisible': 0x4, 'ExportObject': 0x8, 'BlueprintReadOnly': 0x10,
	'Net': 0x20, 'EditFixedSize': 0x40, 'Parm': 0x80, 'OutParm': 0x100, 'ZeroConstructor': 0x200,
	'ReturnParm': 0x400, 'DisableEditOnTemplate': 0x800, 'NonNullable': 0x1000, 'Transient': 0x2000,
	'Config': 0x4000, 'RequiredParm': 0x8000, 'DisableEditOnInstance': 0x10000, 'EditConst': 0x20000,
	'GlobalConfig': 0x40000, 'InstancedReference': 0x80000, 'DuplicateTransient': 0x200000,
	'SaveGame': 0x1000000, 'NoClear': 0x2000000, 'ReferenceParm': 0x8000000,
	'BlueprintAssignable': 0x10000000, 'Deprecated': 0x20000000, 'IsPlainOldData': 0x40000000,
	'RepSkip': 0x80000000, 'RepNotify': 0x100000000, 'Interp': 0x200000000, 'NonTransactional': 0x400000000,
	'EditorOnly': 0x800000000, 'NoDestructor': 0x1000000000, 'AutoWeak': 0x4000000000,
	'ContainsInstancedReference': 0x8000000000, 'AssetRegistrySearchable': 0x10000000000,
	'SimpleDisplay': 0x20000000000, 'AdvancedDisplay': 0x40000000000, 'Protected': 0x80000000000,
	'BlueprintCallable': 0x100000000000, 'BlueprintAuthorityOnly': 0x200000000000,
	'TextExportTransient': 0x400000000000, 'NonPIEDuplicateTransient': 0x800000000000,
	'ExposeOnSpawn': 0x1000000000000, 'PersistentInstance': 0x2000000000000, 'UObjectWrapper': 0x4000000000000,
	'HasGetValueTypeHash': 0x8000000000000, 'NativeAccessSpecifierPublic': 0x10000000000000,
	'NativeAccessSpecifierProtected': 0x20000000000000, 'NativeAccessSpecifierPrivate': 0x40000000000000,
	'SkipSerialization': 0x80000000000000,
}

_PROPERTY_SPECIFIERS = {
	'editanywhere': ['Edit'],
	'editinstanceonly': ['Edit', 'DisableEditOnTemplate'],
	'editdefaultsonly': ['Edit', 'DisableEditOnInstance'],
	'visibleanywhere': ['Edit', 'EditConst'],
	'visibleinstanceonly': ['Edit', 'EditConst', 'DisableEditOnTemplate'],
	'visibledefaultsonly': ['Edit', 'EditConst', 'DisableEditOnInstance'],
	'blueprintreadwrite': ['BlueprintVisible'],
	'blueprintreadonly': ['BlueprintVisible', 'BlueprintReadOnly'],
	'blueprintassignable': ['BlueprintAssignable'],
	'blueprintcallable': ['BlueprintCallable'],
	'blueprintauthorityonly': ['BlueprintAuthorityOnly'],
	'config': ['Config'],
	'globalconfig': ['GlobalConfig', 'Config'],
	'transient': ['Transient'],
	'duplicatetransient': ['DuplicateTransient'],
	'nonpieduplicatetransient': ['NonPIEDuplicateTransient'],
	'textexporttransient': ['TextExportTransient'],
	'skipserialization': ['SkipSerialization'],
	'savegame': ['SaveGame'],
	'noclear': ['NoClear'],
	'editfixedsize': ['EditFixedSize'],
	'export': ['ExportObject'],
	'instanced': ['PersistentInstance', 'ExportObject', 'InstancedReference'],
	'nontransactional': ['NonTransactional'],
	'interp': ['Edit', 'BlueprintVisible', 'Interp'],
	'simpledisplay': ['SimpleDisplay'],
	'advanceddisplay': ['AdvancedDisplay'],
	'assetregistrysearchable': ['AssetRegistrySearchable'],
	'exposeonspawn': ['ExposeOnSpawn'],
	'replicated': ['Net'],
	'notreplicated': ['RepSkip'],
	'repretry': [],
	'replicatedusing': ['Net', 'RepNotify'],
	'category': [],
	'setter': [],
	'getter': [],
	'fieldnotify': [],
}

CLASS_FLAGS = {
	'Abstract': 0x1, 'DefaultConfig': 0x2, 'Config': 0x4, 'Transient': 0x8, 'Optional': 0x10,
	'MatchedSerializers': 0x20, 'ProjectUserConfig': 0x40, 'Native': 0x80, 'NotPlaceable': 0x200,
	'PerObjectConfig': 0x400, 'ReplicationDataIsSetUp': 0x800, 'EditInlineNew': 0x1000,
	'CollapseCategories': 0x2000, 'Interface': 0x4000, 'Const': 0x10000, 'NeedsDeferredDependencyLoading': 0x20000,
	'CompiledFromBlueprint': 0x40000, 'MinimalAPI': 0x80000, 'RequiredAPI': 0x100000, 'DefaultToInstanced': 0x200000,
	'TokenStreamAssembled': 0x400000, 'HasInstancedReference': 0x800000, 'Hidden': 0x1000000,
	'Deprecated': 0x2000000, 'HideDropDown': 0x4000000, 'GlobalUserConfig': 0x8000000, 'Intrinsic': 0x10000000,
	'Constructed': 0x20000000, 'ConfigDoNotCheckDefaults': 0x40000000, 'NewerVersionExists': 0x80000000,
}

_CLASS_SPECIFIERS = {
	'abstract': ['Abstract'], 'defaultconfig': ['DefaultConfig'], 'transient': ['Transient'],
	'nontransient': [], 'optional': ['Optional'], 'projectuserconfig': ['ProjectUserConfig'],
	'notplaceable': ['NotPlaceable'], 'placeable': [], 'perobjectconfig': ['PerObjectConfig'],
	'editinlinenew': ['EditInlineNew'], 'noteditinlinenew': [], 'collapsecategories': ['CollapseCategories'],
	'dontcollapsecategories': [], 'const': ['Const'], 'minimalapi': ['MinimalAPI'], 'defaulttoinstanced': ['DefaultToInstanced'],
	'hidden': ['Hidden'], 'deprecated': ['Deprecated'], 'hidedropdown': ['HideDropDown'],
	'globaluserconfig': ['GlobalUserConfig'], 'configdonotcheckdefaults': ['ConfigDoNotCheckDefaults'],
	'config': ['Config'], 'blueprinttype': [], 'notblueprinttype': [], 'blueprintable': [], 'notblueprintable': [],
	'hidecategories': [], 'showcategories': [], 'classgroup': [], 'autoexpandcategories': [],
	'autocollapsecategories': [], 'dontautocollapsecategories': [], 'hidefunctions': [], 'within': [],
	'customconstructor': [], 'conversionroot': [], 'advancedclassdisplay': [], 'prioritizecategories': [],
	'matchedserializers': ['MatchedSerializers'], 'intrinsic': [], 'noexport': [], 'showfunctions': [],
	'sparseclassdatatypes': [], 'editorconfig': [],
}

STRUCT_FLAGS = {'Atomic': 0x10, 'Immutable': 0x20}

_warnings = []


def _warn(path, line, msg):
	_warnings.append('%s:%d: warning: %s' % (path, line, msg))


def property_flags(prop, path):
	flags = 0
	for name, value in prop.specs.items:
		key = name.lower()
		if key not in _PROPERTY_SPECIFIERS:
			_warn(path, prop.line, 'unknown UPROPERTY specifier %s (ignored)' % name)
			continue
		for f in _PROPERTY_SPECIFIERS[key]:
			flags |= CPF[f]
	flags |= CPF['NativeAccessSpecifier' + prop.access.capitalize()]
	if prop.access != 'public':
		flags |= CPF['Protected'] if prop.access == 'protected' else 0
	for c in prop.cond:
		if 'WITH_EDITORONLY_DATA' in c:
			flags |= CPF['EditorOnly']
	return flags


def property_metadata(prop, module_rel):
	meta = []
	for name, value in prop.specs.items:
		lname = name.lower()
		if lname == 'category':
			meta.append(('Category', value or ''))
	meta.extend(prop.specs.meta)
	keys = {k for k, _ in meta}
	if prop.comment and 'Comment' not in keys:
		meta.append(('Comment', prop.comment))
	meta.append(('ModuleRelativePath', module_rel))
	if prop.tooltip and 'ToolTip' not in keys:
		meta.append(('ToolTip', prop.tooltip))
	return _sorted_meta(meta)


def _sorted_meta(meta):
	"""Metadata keys in the order the engine lists them (alphabetical), later duplicates winning."""
	d = {}
	for k, v in meta:
		d[k] = v
	return sorted(d.items(), key=lambda kv: kv[0].lower())


def type_metadata(decl, module_rel, include_path):
	meta = []
	specs = decl.specs
	for name, value in specs.items:
		lname = name.lower()
		if lname == 'blueprinttype':
			meta.append(('BlueprintType', 'true'))
		elif lname == 'notblueprinttype':
			meta.append(('NotBlueprintType', 'true'))
		elif lname == 'blueprintable':
			meta.append(('IsBlueprintBase', 'true'))
			meta.append(('BlueprintType', 'true'))
		elif lname == 'notblueprintable':
			meta.append(('IsBlueprintBase', 'false'))
		elif lname in ('hidecategories', 'showcategories', 'autoexpandcategories', 'autocollapsecategories',
				'hidefunctions', 'prioritizecategories'):
			key = {'hidecategories': 'HideCategories', 'showcategories': 'ShowCategories',
				'autoexpandcategories': 'AutoExpandCategories', 'autocollapsecategories': 'AutoCollapseCategories',
				'hidefunctions': 'HideFunctions', 'prioritizecategories': 'PrioritizeCategories'}[lname]
			meta.append((key, ' '.join(x.strip() for x in (value or '').split(','))))
		elif lname == 'classgroup':
			meta.append(('ClassGroupNames', ' '.join(x.strip() for x in (value or '').split(','))))
	meta.extend(specs.meta)
	keys = {k for k, _ in meta}
	if decl.comment and 'Comment' not in keys:
		meta.append(('Comment', decl.comment))
	if decl.kind == 'class' and include_path:
		meta.append(('IncludePath', include_path))
	meta.append(('ModuleRelativePath', module_rel))
	if decl.tooltip and 'ToolTip' not in keys:
		meta.append(('ToolTip', decl.tooltip))
	return meta


def class_flags(decl, path):
	flags = CLASS_FLAGS['Native']
	if decl.is_interface:
		flags |= CLASS_FLAGS['Interface'] | CLASS_FLAGS['Abstract']
	config_name = None
	for name, value in decl.specs.items:
		key = name.lower()
		if key not in _CLASS_SPECIFIERS:
			_warn(path, decl.line, 'unknown UCLASS specifier %s (ignored)' % name)
			continue
		for f in _CLASS_SPECIFIERS[key]:
			flags |= CLASS_FLAGS[f]
		if key == 'config':
			if not value:
				raise ToolError('%s:%d: config needs a name (config=Engine)' % (path, decl.line))
			config_name = value
	return flags, config_name


# ----------------------------------------------------------------------------------------------------
# Output

def cpp_string(s):
	out = ['TEXT("']
	for ch in s:
		o = ord(ch)
		if ch == '\\':
			out.append('\\\\')
		elif ch == '"':
			out.append('\\"')
		elif ch == '\n':
			out.append('\\n')
		elif ch == '\r':
			out.append('\\r')
		elif ch == '\t':
			out.append('\\t')
		elif o < 0x20 or o == 0x7f:
			out.append('\\%03o' % o)
		elif ch == '?':
			out.append('?')
		else:
			out.append(ch)
	out.append('")')
	return ''.join(out)


def meta_array(meta):
	if not meta:
		return '{}'
	return '{ ' + ', '.join('{ %s, %s }' % (cpp_string(k), cpp_string(v)) for k, v in meta) + ' }'


def _cond_open(cond):
	return ['#if %s' % ' && '.join('(%s)' % c for c in cond)] if cond else []


def _cond_close(cond):
	return ['#endif'] if cond else []


def file_id(module, rel):
	return 'FID_' + re.sub(r'[^A-Za-z0-9]', '_', module + '_' + rel)


def _statics_name(decl):
	prefix = {'struct': 'Z_Construct_UScriptStruct_', 'class': 'Z_Construct_UClass_', 'enum': 'Z_Construct_UEnum_', 'iinterface': 'Z_Construct_IInterface_'}[decl.kind]
	inner = '_'.join([n for k, n in decl.scope if k == 'type'] + [decl.name])
	return prefix + inner + '_Statics'


def api_macro(module):
	return module.upper() + '_API'


def _exported_statics(decl):
	"""Whether the generated StaticStruct/StaticClass of a type carries its module's *_API, as the engine's header
	tool writes it: a struct's always and a MinimalAPI class's, unless the whole type is exported already (an
	export macro on a member of an exported class is an error in MSVC)."""
	if decl.exported:
		return False
	if decl.kind == 'struct':
		return True
	return decl.kind == 'class' and any(name.lower() == 'minimalapi' for name, _ in decl.specs.items)


def generate_header(module, rel, base, types):
	fid = file_id(module, rel)
	api = api_macro(module)
	guard = fid + '_generated_h'
	out = [
		'// Generated by the stand-in header tool from %s/%s. Do not edit.' % (module, rel),
		'// IWYU pragma: private, include "%s.h"' % base,
		'#include "UObject/ObjectMacros.h"',
		'#include "UObject/ScriptMacros.h"',
		'',
		'#ifdef %s' % guard,
		'#error "%s.generated.h already included, missing \'#pragma once\' in %s.h"' % (base, base),
		'#endif',
		'#define %s' % guard,
		'',
	]
	for decl in types:
		if decl.kind == 'enum':
			continue
		line, macro = decl.body_lines[0]
		name = decl.name
		statics = _statics_name(decl)
		body = []
		if decl.kind == 'iinterface':
			body.append('protected:')
			body.append('virtual ~%s() {}' % name)
			body.append('public:')
			body.append('typedef U%s UClassType;' % name[1:])
			body.append('typedef %s ThisClass;' % name)
			body.append('private:')
		elif decl.kind == 'struct':
			body.append('friend struct %s;' % statics)
			body.append(('%s ' % api if _exported_statics(decl) else '') + 'static class UScriptStruct* StaticStruct();')
			if decl.bases:
				body.append('typedef %s Super;' % decl.bases[0])
		else:
			super_name = decl.bases[0]
			body.append('public:')
			body.append('typedef %s Super;' % super_name)
			body.append('typedef %s ThisClass;' % name)
			body.append(('%s ' % api if _exported_statics(decl) else '') + 'static class UClass* StaticClass();')
			body.append('static const TCHAR* StaticPackage() { return TEXT("/Script/%s"); }' % module)
			body.append('friend struct %s;' % statics)
			if macro == 'GENERATED_UCLASS_BODY':
				# The legacy body declares the initializer constructor; the class defines it.
				body.append('%s(const FObjectInitializer& ObjectInitializer);' % name)
			elif not (decl.has_default_ctor or decl.has_oi_ctor or decl.has_other_ctor):
				body.append('%s(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());' % name)
			body.append('private:')
			body.append('%s(%s&&) = delete;' % (name, name))
			body.append('%s(const %s&) = delete;' % (name, name))
			body.append('public' + ':' if macro == 'GENERATED_UCLASS_BODY' else 'private:')
		macro_name = '%s_%d_GENERATED_BODY' % (fid, line)
		out.append('#define %s \\' % macro_name)
		for b in body:
			out.append('\t%s \\' % b)
		out.append('')
		out.append('')
		# Both spellings of the generated-body macro end up at the same expansion.
		for alias in ('GENERATED_BODY_LEGACY', 'GENERATED_USTRUCT_BODY', 'GENERATED_UCLASS_BODY'):
			out.append('#define %s_%d_%s %s' % (fid, line, alias, macro_name))
		out.append('')
		if decl.kind == 'iinterface':
			continue
		if decl.kind == 'struct' and not any(k == 'type' for k, _ in decl.scope):
			out.extend(_ns_open(decl))
			out.append('struct %s;' % decl.name)
			out.extend(_ns_close(decl))
			out.append('template<> %s UScriptStruct* StaticStruct<%s>();' % (api, '::' + decl.qualified()))
			out.append('')
	for decl in types:
		if decl.kind != 'enum':
			continue
		qualified = decl.qualified()
		values = [n for n, cond, _ in decl.enumerators if not cond]
		scope_prefix = ''.join(n + '::' for _, n in decl.scope)
		prefix = scope_prefix + decl.name + '::' if decl.enum_form != 'Regular' else scope_prefix
		out.append('#define FOREACH_ENUM_%s(op) %s' % (decl.name.upper(), ' '.join('op(%s%s)' % (prefix, v) for v in values)))
		nested = any(k == 'type' for k, _ in decl.scope)
		if not nested:
			if decl.enum_form == 'EnumClass':
				out.extend(_ns_open(decl))
				out.append('enum class %s%s;' % (decl.name, (' : ' + decl.underlying) if decl.underlying else ''))
				out.extend(_ns_close(decl))
				out.append('template<> %s UEnum* StaticEnum<%s>();' % (api, '::' + qualified))
				out.append('template<> struct TIsUEnumClass<%s> { enum { Value = true }; };' % ('::' + qualified))
			elif decl.underlying:
				if decl.enum_form == 'Namespaced':
					out.extend(_ns_open(decl))
					out.append('namespace %s { enum Type : %s; }' % (decl.name, decl.underlying))
					out.extend(_ns_close(decl))
					out.append('template<> %s UEnum* StaticEnum<%s::Type>();' % (api, '::' + qualified))
				else:
					out.extend(_ns_open(decl))
					out.append('enum %s : %s;' % (decl.name, decl.underlying))
					out.extend(_ns_close(decl))
					out.append('template<> %s UEnum* StaticEnum<%s>();' % (api, '::' + qualified))
		out.append('')
	out.append('#undef CURRENT_FILE_ID')
	out.append('#define CURRENT_FILE_ID %s' % fid)
	out.append('')
	return '\n'.join(out)


def _ns_open(decl):
	ns = decl.namespaces()
	return ['namespace %s {' % '::'.join(ns)] if ns else []


def _ns_close(decl):
	return ['}'] if decl.namespaces() else []


def _enum_cpp_type(decl):
	q = '::' + decl.qualified()
	return q + '::Type' if decl.enum_form == 'Namespaced' else q


def generate_source(module, rel, header_abs, types, include_path):
	lines = [
		'// Generated by the stand-in header tool from %s/%s. Do not edit.' % (module, rel),
	]
	types = [t for t in types if t.kind != 'iinterface']
	if not types:
		lines.append('// No reflected types in this header.')
		lines.append('')
		return '\n'.join(lines)
	lines += [
		'#include "%s"' % header_abs.replace('\\', '/'),
		'#include "UObject/GeneratedCppIncludes.h"',
		'',
		'PRAGMA_DISABLE_INVALID_OFFSETOF_WARNINGS',
		'',
	]
	module_rel = rel
	for decl in types:
		lines.extend(_cond_open(decl.cond))
		if decl.kind == 'enum':
			lines.extend(_gen_enum(module, decl, module_rel))
		elif decl.kind == 'struct':
			lines.extend(_gen_struct(module, decl, module_rel, rel))
		else:
			lines.extend(_gen_class(module, decl, module_rel, include_path, rel))
		lines.extend(_cond_close(decl.cond))
		lines.append('')
	lines.append('PRAGMA_ENABLE_INVALID_OFFSETOF_WARNINGS')
	lines.append('')
	return '\n'.join(lines)


def _gen_properties(decl, path, module_rel):
	body = []
	for prop in decl.properties:
		flags = property_flags(prop, path)
		meta = meta_array(property_metadata(prop, module_rel))
		body.extend('\t\t' + l for l in _cond_open(prop.cond))
		if prop.bitfield:
			body.append('\t\tUECodeGen_Private::AddBitfieldBoolProperty(Owner, %s, sizeof(decltype(ThisType::%s)), '
				'[](void* Obj, bool bValue) { static_cast<ThisType*>(Obj)->%s = bValue ? 1 : 0; }, (EPropertyFlags)0x%016xull, %s);'
				% (cpp_string(prop.name), prop.name, prop.name, flags, meta))
		else:
			body.append('\t\tUECodeGen_Private::AddProperty<decltype(ThisType::%s)>(Owner, %s, STRUCT_OFFSET(ThisType, %s), '
				'(EPropertyFlags)0x%016xull, %s);' % (prop.name, cpp_string(prop.name), prop.name, flags, meta))
		body.extend('\t\t' + l for l in _cond_close(prop.cond))
	return body


def _gen_struct(module, decl, module_rel, rel):
	q = '::' + decl.qualified()
	unq = decl.qualified()
	statics = _statics_name(decl)
	meta = type_metadata(decl, module_rel, None)
	flags = 0
	for name, _ in decl.specs.items:
		if name.lower() == 'atomic':
			flags |= STRUCT_FLAGS['Atomic']
		elif name.lower() == 'immutable':
			flags |= STRUCT_FLAGS['Immutable'] | STRUCT_FLAGS['Atomic']
		elif name.lower() not in ('blueprinttype', 'notblueprinttype', 'noexport'):
			_warn(rel, decl.line, 'unknown USTRUCT specifier %s (ignored)' % name)
	ns_q = ('::' + '::'.join(decl.namespaces())) if decl.namespaces() else ''
	out = []
	out.extend(_ns_open(decl))
	out.append('struct %s' % statics)
	out.append('{')
	out.append('\tusing ThisType = %s;' % q)
	out.append('\tstatic void Build(UStruct* Owner)')
	out.append('\t{')
	out.extend(_gen_properties(decl, rel, module_rel))
	out.append('\t}')
	out.append('\tstatic UScriptStruct* Super()')
	out.append('\t{')
	if decl.bases:
		out.append('\t\treturn UECodeGen_Private::StaticStructOf<%s>();' % decl.bases[0])
	else:
		out.append('\t\treturn nullptr;')
	out.append('\t}')
	out.append('\tstatic const UECodeGen_Private::FStructParams& Params()')
	out.append('\t{')
	out.append('\t\tstatic const UECodeGen_Private::FStructParams Value = {')
	out.append('\t\t\tTEXT("/Script/%s"), %s, %s, &Super, &UECodeGen_Private::MakeStructOps<ThisType>, &Build, 0x%x, %s' % (
		module, cpp_string(decl.name[1:]), cpp_string(decl.name), flags, meta_array(meta)))
	out.append('\t\t};')
	out.append('\t\treturn Value;')
	out.append('\t}')
	out.append('};')
	out.extend(_ns_close(decl))
	out.append('UScriptStruct* %s::StaticStruct()' % unq)
	out.append('{')
	out.append('\tstatic UECodeGen_Private::FTypeSlot Slot;')
	out.append('\treturn UECodeGen_Private::ConstructUScriptStruct(Slot, %s::%s::Params());' % (ns_q, statics))
	out.append('}')
	out.append('template<> UScriptStruct* StaticStruct<%s>()' % q)
	out.append('{')
	out.append('\treturn %s::StaticStruct();' % q)
	out.append('}')
	out.append('static UECodeGen_Private::FRegisterCompiledInType Z_CompiledIn_%s(TEXT("/Script/%s"), %s, []() -> UObject* { return %s::StaticStruct(); });' % (
		decl.mangled(), module, cpp_string(decl.name[1:]), q))
	return out


def _gen_class(module, decl, module_rel, include_path, rel):
	q = '::' + decl.qualified()
	unq = decl.qualified()
	statics = _statics_name(decl)
	flags, config_name = class_flags(decl, rel)
	meta = type_metadata(decl, module_rel, include_path)
	ns_q = ('::' + '::'.join(decl.namespaces())) if decl.namespaces() else ''
	out = []
	out.extend(_ns_open(decl))
	out.append('struct %s' % statics)
	out.append('{')
	out.append('\tusing ThisType = %s;' % q)
	out.append('\tstatic void Build(UStruct* Owner)')
	out.append('\t{')
	out.extend(_gen_properties(decl, rel, module_rel))
	out.append('\t}')
	out.append('\tstatic UClass* Super() { return %s::StaticClass(); }' % decl.bases[0])
	functions = _native_functions(decl)
	for function in functions:
		out.extend(_gen_native_function(function))
	with_initializer = 'true' if (decl.has_oi_ctor or not (decl.has_default_ctor or decl.has_other_ctor)) else 'false'
	out.append('\tstatic void Construct(const FObjectInitializer& ObjectInitializer)')
	out.append('\t{')
	out.append('\t\tUECodeGen_Private::ConstructObject<ThisType, %s>(ObjectInitializer, TEXT("%s"));' % (with_initializer, decl.name))
	out.append('\t}')
	out.append('\tstatic const UECodeGen_Private::FClassParams& Params()')
	out.append('\t{')
	out.append('\t\tstatic const UECodeGen_Private::FClassParams Value = {')
	interfaces = ', '.join('{ &UECodeGen_Private::InterfaceClassOf<%s> }' % b for b in decl.bases[1:])
	out.append('\t\t\tTEXT("/Script/%s"), %s, %s, &Super, std::is_abstract_v<ThisType> ? nullptr : &Construct, &Build, sizeof(ThisType), alignof(ThisType), 0x%x, %s, typeid(ThisType*).name(), %s, %s%s' % (
		module, cpp_string(decl.name[1:]), cpp_string(decl.name), flags,
		cpp_string(config_name) if config_name else 'nullptr', meta_array(meta), '{ %s }' % interfaces if interfaces else '{}',
		', {' if functions else ''))
	for function in functions:
		out.extend('\t\t\t' + l for l in _cond_open(function.cond))
		has_parms = function.param_types or function.result
		out.append('\t\t\t\t{ %s, &exec%s, 0x%x, %s },' % (cpp_string(function.name), function.name, function_flags(function),
			'&Build%s_Parms' % function.name if has_parms else 'nullptr'))
		out.extend('\t\t\t' + l for l in _cond_close(function.cond))
	if functions:
		out.append('\t\t\t}')
	out.append('\t\t};')
	out.append('\t\treturn Value;')
	out.append('\t}')
	out.append('};')
	out.extend(_ns_close(decl))
	out.append('UClass* %s::StaticClass()' % unq)
	out.append('{')
	out.append('\tstatic UECodeGen_Private::FTypeSlot Slot;')
	out.append('\treturn UECodeGen_Private::ConstructUClass(Slot, %s::%s::Params());' % (ns_q, statics))
	out.append('}')
	if not (decl.has_default_ctor or decl.has_oi_ctor or decl.has_other_ctor):
		out.append('%s::%s(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}' % (unq, decl.name))
	out.append('static UECodeGen_Private::FRegisterCompiledInType Z_CompiledIn_%s(TEXT("/Script/%s"), %s, []() -> UObject* { return %s::StaticClass(); }, typeid(%s*).name());' % (
		decl.mangled(), module, cpp_string(decl.name[1:]), q, q))
	return out


FUNC = {'Final': 0x1, 'Native': 0x400, 'Static': 0x2000, 'Public': 0x20000, 'Private': 0x40000, 'Protected': 0x80000,
	'HasOutParms': 0x400000, 'BlueprintCallable': 0x4000000, 'BlueprintPure': 0x10000000, 'Const': 0x40000000}


def _native_functions(decl):
	"""The UFUNCTIONs of a class that get native code here: those with a C++ body of the class's own (an event that
	Blueprints implement has none)."""
	events = ('blueprintimplementableevent', 'blueprintnativeevent')
	return [f for f in decl.functions if f.specs is not None and not any(n.lower() in events for n, _ in f.specs.items)]


def function_flags(function):
	flags = FUNC['Native'] | FUNC[function.access.capitalize()]
	names = [n.lower() for n, _ in function.specs.items]
	if function.is_static:
		flags |= FUNC['Static']
	if function.is_const:
		flags |= FUNC['Const']
	if 'blueprintpure' in names:
		flags |= FUNC['BlueprintPure'] | FUNC['BlueprintCallable']
	elif 'blueprintcallable' in names or 'blueprintsetter' in names or 'blueprintgetter' in names:
		flags |= FUNC['BlueprintCallable']
	return flags


def _gen_native_function(function):
	"""The parameter block of a UFUNCTION (its parameters as values in declaration order, then ReturnValue) and the
	native code that ProcessEvent runs: it calls the function with the block's values and writes the result back."""
	out = ['\t' + l for l in _cond_open(function.cond)]
	fields = list(function.param_types)
	if function.result:
		fields.append((function.result, 'ReturnValue'))
	if fields:
		out.append('\tstruct %s_Parms' % function.name)
		out.append('\t{')
		for type_text, name in fields:
			out.append('\t\t%s %s;' % (type_text, name))
		out.append('\t};')
	if fields:
		# The parameters' properties, at their offsets in the block, the return value last.
		flags = list(function.param_flags)
		if function.result:
			flags.append(CPF['Parm'] | CPF['OutParm'] | CPF['ReturnParm'])
		out.append('\tstatic void Build%s_Parms(UStruct* Owner)' % function.name)
		out.append('\t{')
		for (type_text, name), parm_flags in zip(fields, flags):
			out.append('\t\tUECodeGen_Private::AddProperty<decltype(%s_Parms::%s)>(Owner, %s, STRUCT_OFFSET(%s_Parms, %s), (EPropertyFlags)0x%016xull, {});'
				% (function.name, name, cpp_string(name), function.name, name, parm_flags))
		out.append('\t}')
	out.append('\tstatic void exec%s(UObject* Context, void* Parms)' % function.name)
	out.append('\t{')
	if fields:
		out.append('\t\t%s_Parms& P = *static_cast<%s_Parms*>(Parms);' % (function.name, function.name))
	else:
		out.append('\t\t(void)Parms;')
	target = 'ThisType::' if function.is_static else 'static_cast<ThisType*>(Context)->'
	if function.is_static:
		out.append('\t\t(void)Context;')
	call = '%s%s(%s)' % (target, function.name, ', '.join('P.' + name for _, name in function.param_types))
	out.append('\t\t%s%s;' % ('P.ReturnValue = ' if function.result else '', call))
	out.append('\t}')
	out.extend('\t' + l for l in _cond_close(function.cond))
	return out


def _gen_enum(module, decl, module_rel):
	cpp_type = _enum_cpp_type(decl)
	q = '::' + decl.qualified()
	mangled = decl.mangled()
	meta = type_metadata(decl, module_rel, None)
	flags = 0
	for name, _ in decl.specs.items:
		if name.lower() == 'flags':
			flags |= 0x1
		elif name.lower() not in ('blueprinttype',):
			_warn(module_rel, decl.line, 'unknown UENUM specifier %s (ignored)' % name)
	value_prefix = q + '::' if decl.enum_form != 'Regular' else '::'.join([''] + [n for _, n in decl.scope]) + '::'
	name_prefix = decl.name + '::' if decl.enum_form != 'Regular' else ''
	out = ['namespace Z_Enum_%s' % mangled, '{']
	out.append('\tstatic void Build(TArray<TPair<FName, int64>>& Names, TArray<TPair<FString, FString>>& Meta)')
	out.append('\t{')
	for name, cond, emeta in decl.enumerators:
		out.extend('\t\t' + l for l in _cond_open(cond))
		out.append('\t\tNames.Emplace(FName(%s), (int64)%s%s);' % (cpp_string(name_prefix + name), value_prefix, name))
		full = []
		for k, v in emeta:
			full.append((name + '.' + k, v))
		full.append((name + '.Name', name_prefix + name))
		for k, v in _sorted_meta(full):
			out.append('\t\tMeta.Emplace(FString(%s), FString(%s));' % (cpp_string(k), cpp_string(v)))
		out.extend('\t\t' + l for l in _cond_close(cond))
	out.append('\t}')
	out.append('\tstatic const UECodeGen_Private::FEnumParams& Params()')
	out.append('\t{')
	out.append('\t\tstatic const UECodeGen_Private::FEnumParams Value = {')
	out.append('\t\t\tTEXT("/Script/%s"), %s, %s, &Build, UEnum::ECppForm::%s, 0x%x, sizeof(%s), std::is_signed_v<std::underlying_type_t<%s>>, %s' % (
		module, cpp_string(decl.name), cpp_string(decl.name if decl.enum_form != 'Namespaced' else decl.name + '::Type'),
		decl.enum_form, flags, cpp_type, cpp_type, meta_array(meta)))
	out.append('\t\t};')
	out.append('\t\treturn Value;')
	out.append('\t}')
	out.append('}')
	out.append('template<> UEnum* StaticEnum<%s>()' % cpp_type)
	out.append('{')
	out.append('\tstatic UECodeGen_Private::FTypeSlot Slot;')
	out.append('\treturn UECodeGen_Private::ConstructUEnum(Slot, Z_Enum_%s::Params());' % mangled)
	out.append('}')
	out.append('static UECodeGen_Private::FRegisterCompiledInType Z_CompiledIn_%s(TEXT("/Script/%s"), %s, []() -> UObject* { return StaticEnum<%s>(); });' % (
		mangled, module, cpp_string(decl.name), cpp_type))
	return out


# ----------------------------------------------------------------------------------------------------

def write_if_changed(path, text):
	try:
		with open(path, 'r', encoding='utf-8') as f:
			if f.read() == text:
				return False
	except OSError:
		pass
	os.makedirs(os.path.dirname(path), exist_ok=True)
	tmp = path + '.tmp'
	with open(tmp, 'w', encoding='utf-8', newline='\n') as f:
		f.write(text)
	os.replace(tmp, path)
	return True


def process_header(module, module_dir, header):
	rel = os.path.relpath(header, module_dir).replace(os.sep, '/')
	with open(header, 'r', encoding='utf-8-sig') as f:
		text = f.read()
	base = os.path.splitext(os.path.basename(header))[0]
	# Only headers that use a reflection macro outside of #define lines are parsed.
	if not re.search(r'^(?![ \t]*#).*\b(USTRUCT|UCLASS|UENUM|UINTERFACE|GENERATED_BODY)\s*\(', text, re.M):
		return rel, base, []
	tokens = tokenize(text, rel)
	types = HeaderParser(rel, tokens).parse()
	if types:
		include_line = '#include "%s.generated.h"' % base
		if include_line not in text:
			raise ToolError('%s: declares reflected types but does not include "%s.generated.h"' % (rel, base))
	return rel, base, types


class ReflectedClasses:
	"""Finds a reflected class by name: among the module's own types first, then in the headers under the search
	folders (the engine's header tool sees every module; a class name is unique across them)."""

	_CLASS_RE = re.compile(r'\bclass\s+(?:[A-Z0-9_]+_API\s+)?([UA][A-Za-z0-9_]*)\s*(?:final\s*)?:')

	def __init__(self, own_types, own_headers, search_dirs):
		self.own = {}
		for decl in own_types:
			if decl.kind == 'class':
				self.own.setdefault(decl.name, decl)
		self.own_headers = set(own_headers)
		self.search_dirs = search_dirs
		self.index = None  # class name: header, built when a base is not one of the module's
		self.parsed = {}  # header: its types
		self.read = set()  # headers outside the module that were read for their classes

	def _build_index(self):
		self.index = {}
		for folder in self.search_dirs:
			for dirpath, dirnames, filenames in os.walk(folder):
				dirnames.sort()
				for filename in sorted(filenames):
					path = os.path.abspath(os.path.join(dirpath, filename))
					if not filename.endswith('.h') or path in self.own_headers:
						continue
					with open(path, 'r', encoding='utf-8-sig', errors='replace') as f:
						text = f.read()
					if 'UCLASS' not in text and 'UINTERFACE' not in text:
						continue
					for name in self._CLASS_RE.findall(text):
						self.index.setdefault(name, path)

	def find(self, name):
		if name in self.own:
			return self.own[name]
		if self.index is None:
			self._build_index()
		path = self.index.get(name)
		if path is None:
			return None
		if path not in self.parsed:
			with open(path, 'r', encoding='utf-8-sig') as f:
				text = f.read()
			self.parsed[path] = HeaderParser(path, tokenize(text, path)).parse()
			self.read.add(path)
		return next((d for d in self.parsed[path] if d.kind == 'class' and d.name == name), None)


def _super_name(decl):
	"""The class a reflected class derives from (its first base), without scope or template arguments."""
	if not decl.bases:
		return None
	return re.sub(r'<.*', '', decl.bases[0]).split('::')[-1].strip()


def check_parameter_shadowing(headers, classes):
	"""A UFUNCTION's parameter, or that of a dynamic delegate declared in a class, may not have the name of a
	property of the class or of a reflected class it derives from, as in the engine's header tool."""
	errors = []
	for rel, types in headers:
		for decl in types:
			if decl.kind != 'class' or not decl.functions:
				continue
			properties = {}
			scope, seen = decl, set()
			while scope is not None and scope.name not in seen:
				seen.add(scope.name)
				for prop in scope.properties:
					properties.setdefault(prop.name, scope.name)
				base = _super_name(scope)
				scope = classes.find(base) if base else None
			for function in decl.functions:
				for name, line in function.params:
					if name in properties:
						errors.append("%s:%d: Function parameter: '%s' cannot be defined in '%s' as it is already "
							"defined in scope '%s' (shadowing is not allowed)" % (rel, line, name, function.name, properties[name]))
	if errors:
		raise ToolError('\n'.join(errors))


def write_depfile(path, target, dependencies):
	"""A Makefile-style list of the headers outside the module that were read, so that the build runs the tool
	again when one of them changes. The tool itself is listed too: the build takes a depfile without any
	dependency for a missing one and would run the tool every time."""
	def quoted(p):
		return p.replace('\\', '/').replace(' ', '\\ ')
	listed = [os.path.abspath(__file__)] + sorted(dependencies)
	write_if_changed(path, '%s: %s\n' % (quoted(target), ' '.join(quoted(d) for d in listed)))


def main(argv):
	ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
	ap.add_argument('--module', required=True)
	ap.add_argument('--module-dir', required=True)
	ap.add_argument('--inc-dir', required=True)
	ap.add_argument('--src-dir', required=True)
	ap.add_argument('--class-search-dir', action='append', default=[],
		help='a folder whose headers may declare the reflected classes the module derives from')
	ap.add_argument('--depfile', help='writes the headers read outside the module, for the build to depend on')
	ap.add_argument('headers', nargs='*')
	args = ap.parse_args(argv)

	seen = {}
	try:
		parsed = []
		for header in args.headers:
			header = os.path.abspath(header)
			parsed.append((header,) + process_header(args.module, args.module_dir, header))
		classes = ReflectedClasses([d for _, _, _, types in parsed for d in types], [p[0] for p in parsed],
			[os.path.abspath(d) for d in args.class_search_dir])
		check_parameter_shadowing([(rel, types) for _, rel, _, types in parsed], classes)
		for header, rel, base, types in parsed:
			if types:
				if base in seen:
					raise ToolError('%s and %s both declare reflected types; their generated headers would collide' % (seen[base], rel))
				seen[base] = rel
				fid_header = generate_header(args.module, rel, base, types)
				write_if_changed(os.path.join(args.inc_dir, base + '.generated.h'), fid_header)
			include_path = rel.split('/', 1)[1] if rel.startswith(('Public/', 'Private/', 'Classes/')) else rel
			source = generate_source(args.module, rel, header, types, include_path)
			out_cpp = os.path.join(args.src_dir, os.path.splitext(rel)[0] + '.gen.cpp')
			write_if_changed(out_cpp, source)
		if args.depfile and parsed:
			first = os.path.join(args.src_dir, os.path.splitext(parsed[0][1])[0] + '.gen.cpp')
			write_depfile(args.depfile, first, classes.read)
	except ToolError as e:
		for w in _warnings:
			print(w, file=sys.stderr)
		for line in str(e).split('\n'):
			print('error: %s' % line, file=sys.stderr)
		return 1
	for w in _warnings:
		print(w, file=sys.stderr)
	return 0


if __name__ == '__main__':
	sys.exit(main(sys.argv[1:]))
