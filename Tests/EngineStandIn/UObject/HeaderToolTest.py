#!/usr/bin/env python3
"""Tests of the stand-in header tool's reading of headers: declarations it must find, text it must
skip, and headers it must refuse with a clear message."""

import contextlib
import io
import os
import sys
import tempfile
import textwrap
import unittest

TOOL_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'EngineStandIn', 'Tools')
sys.path.insert(0, os.path.abspath(TOOL_DIR))

import ZizevaHeaderTool as Tool  # noqa: E402


def parse(text, name='Sample.h'):
	text = textwrap.dedent(text)
	return Tool.HeaderParser(name, Tool.tokenize(text, name)).parse()


class HeaderParsing(unittest.TestCase):
	def test_members_are_found_whatever_their_initializer(self):
		(decl,) = parse('''
			#pragma once
			#include "Sample.generated.h"
			USTRUCT()
			struct FSample
			{
				GENERATED_BODY()
				UPROPERTY() TMap<FString, TArray<int32>> Map = {{}};
				UPROPERTY() int32 Braced{3};
				UPROPERTY() uint8 bBit : 1;
				UPROPERTY() int32 Fixed[4];
				UPROPERTY() FString WithSemicolon = TEXT("a;b}");
				UPROPERTY() const TCHAR* RawText = R"x(UPROPERTY() int32 Fake;)x";
				UPROPERTY()
				TArray<TPair<int32,
					FString>> MultiLine;
				int32 NotReflected;
			};
			''')
		self.assertEqual([p.name for p in decl.properties], ['Map', 'Braced', 'bBit', 'Fixed', 'WithSemicolon', 'RawText', 'MultiLine'])
		self.assertEqual([p.bitfield for p in decl.properties], [False, False, True, False, False, False, False])
		self.assertEqual(decl.body_lines[0][0], 7, 'the line of GENERATED_BODY')

	def test_comments_strings_and_disabled_code_hide_markup(self):
		types = parse('''
			#ifndef SAMPLE_H
			#define SAMPLE_H
			#include "Sample.generated.h"
			// USTRUCT() struct FCommented { GENERATED_BODY() };
			/* UCLASS() class UBlock : public UObject { GENERATED_BODY() }; */
			static const char* Text = "UENUM() enum class EInString { A };";
			#if 0
			USTRUCT() struct FDisabled { broken ( 
			#endif
			#define UCLASS_LIKE UCLASS()
			USTRUCT()
			struct FReal
			{
				GENERATED_BODY()
			#if WITH_EDITORONLY_DATA
				UPROPERTY() int32 EditorOnly;
			#else
				UPROPERTY() int32 RuntimeOnly;
			#endif
			};
			#endif
			''')
		self.assertEqual([t.name for t in types], ['FReal'])
		props = types[0].properties
		self.assertEqual([(p.name, p.cond) for p in props],
			[('EditorOnly', ('WITH_EDITORONLY_DATA',)), ('RuntimeOnly', ('!(WITH_EDITORONLY_DATA)',))])

	def test_enums_in_their_three_forms(self):
		types = parse('''
			#include "Sample.generated.h"
			/** Doc of the enum. */
			UENUM(BlueprintType)
			enum class EScoped : uint8
			{
				/** First value. */
				First UMETA(DisplayName = "One"),
				Second = 4 UMETA(Hidden),
				Third = Second + 1,
			};
			UENUM()
			namespace ELegacy
			{
				enum Type : int32 { A, B };
			}
			UENUM()
			enum EPlain : uint8 { PlainA = 1 << 2 };
			''')
		scoped, legacy, plain = types
		self.assertEqual((scoped.enum_form, scoped.underlying), ('EnumClass', 'uint8'))
		self.assertEqual([e[0] for e in scoped.enumerators], ['First', 'Second', 'Third'])
		self.assertIn(('DisplayName', 'One'), scoped.enumerators[0][2])
		self.assertIn(('ToolTip', 'First value.'), scoped.enumerators[0][2])
		self.assertIn(('Hidden', ''), scoped.enumerators[1][2])
		self.assertEqual(scoped.tooltip, 'Doc of the enum.')
		self.assertEqual((legacy.name, legacy.enum_form, [e[0] for e in legacy.enumerators]), ('ELegacy', 'Namespaced', ['A', 'B']))
		self.assertEqual((plain.enum_form, [e[0] for e in plain.enumerators]), ('Regular', ['PlainA']))

	def test_classes_report_their_constructors_and_scopes(self):
		types = parse('''
			#include "Sample.generated.h"
			namespace Outer::Inner
			{
				UCLASS(config = Engine, defaultconfig)
				class SAMPLE_API UWithInitializer final : public UObject, public IInterface
				{
					GENERATED_BODY()
					UWithInitializer(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());
					static UWithInitializer* Make();
				public:
					UPROPERTY() int32 Public;
				};
			}
			UCLASS()
			class UWithDefault : public UObject
			{
				GENERATED_BODY()
			public:
				UWithDefault();
				virtual ~UWithDefault() override;
			};
			UCLASS()
			class UWithNone : public UObject
			{
				GENERATED_BODY()
				UPROPERTY() int32 AfterBody;
			};
			''')
		first, default, none = types
		self.assertEqual(first.qualified(), 'Outer::Inner::UWithInitializer')
		self.assertEqual(first.bases, ['UObject', 'IInterface'])
		self.assertEqual((first.has_oi_ctor, first.has_default_ctor), (True, False))
		self.assertEqual(first.properties[0].access, 'public')
		self.assertEqual(Tool.class_flags(first, 'Sample.h'), (Tool.CLASS_FLAGS['Native'] | Tool.CLASS_FLAGS['Config'] | Tool.CLASS_FLAGS['DefaultConfig'], 'Engine'))
		self.assertEqual((default.has_oi_ctor, default.has_default_ctor), (False, True))
		self.assertEqual((none.has_oi_ctor, none.has_default_ctor, none.has_other_ctor), (False, False, False))
		self.assertEqual(none.properties[0].access, 'private', 'GENERATED_BODY leaves a class private')

	def test_parameters_get_the_property_flags_of_the_engines_header_tool(self):
		parm, const, out, ref, ret = (Tool.CPF[n] for n in ('Parm', 'ConstParm', 'OutParm', 'ReferenceParm', 'ReturnParm'))
		cases = [
			('int32 Count', parm),
			('const bool bExact = false', parm | const),
			('const float Value', parm | const),
			('const FString& Name', parm),
			('const FName& Label', parm | const | out | ref),
			('const FVector& Location', parm | const | out | ref),
			('const TArray<FString>& Parts', parm | const | out | ref),
			('FString& OutName', parm | out),
			('TArray<FString>& OutParts', parm | out),
			('const UObject* Outer', parm),
			('UObject* Object', parm),
		]
		for declared, flags in cases:
			with self.subTest(declared):
				(decl,) = parse('''
					#include "Sample.generated.h"
					UCLASS()
					class USample : public UObject
					{
						GENERATED_BODY()
					public:
						UFUNCTION()
						int32 Take(%s);
					};
					''' % declared)
				(function,) = decl.functions
				self.assertEqual(function.param_flags, [flags])
				# The result comes after the parameters, an output of its own kind.
				self.assertIn('(EPropertyFlags)0x%016xull' % (parm | out | ret), '\n'.join(Tool._gen_native_function(function)))

	def test_interfaces_pair_their_u_and_i_classes(self):
		types = parse('''
			#include "Sample.generated.h"
			UINTERFACE(MinimalAPI)
			class USampleInterface : public UInterface
			{
				GENERATED_BODY()
			};
			class ISampleInterface
			{
				GENERATED_BODY()
			public:
				virtual void Hook() const {}
			};
			class IUnrelated
			{
			public:
				virtual ~IUnrelated() = default;
			};
			UCLASS()
			class UImplementer : public UObject, public ISampleInterface
			{
				GENERATED_BODY()
			};
			''')
		uclass, iclass, implementer = types
		self.assertEqual((uclass.kind, uclass.is_interface, iclass.kind, iclass.name), ('class', True, 'iinterface', 'ISampleInterface'))
		flags, _ = Tool.class_flags(uclass, 'Sample.h')
		self.assertEqual(flags & (Tool.CLASS_FLAGS['Interface'] | Tool.CLASS_FLAGS['Abstract']), Tool.CLASS_FLAGS['Interface'] | Tool.CLASS_FLAGS['Abstract'])
		header = Tool.generate_header('Sample', 'Public/Sample.h', 'Sample', types)
		self.assertIn('typedef USampleInterface UClassType;', header)
		source = Tool.generate_source('Sample', 'Public/Sample.h', '/x/Sample.h', types, 'Sample.h')
		self.assertIn('InterfaceClassOf<ISampleInterface>', source)
		self.assertNotIn('Z_Construct_UClass_ISampleInterface', source)

	def test_specifier_values_keep_their_text(self):
		(decl,) = parse('''
			#include "Sample.generated.h"
			USTRUCT()
			struct FSample
			{
				GENERATED_BODY()
				UPROPERTY(Config, EditAnywhere, Category = "A \\"quoted\\" name", AdvancedDisplay,
					meta = (ClampMin = -1.5, EditCondition = "bOn && Mode == EMode::B", EditConditionHides, Keywords = ("x", "y")))
				float Value;
			};
			''')
		prop = decl.properties[0]
		meta = dict(Tool.property_metadata(prop, 'Public/Sample.h'))
		self.assertEqual(meta['Category'], 'A "quoted" name')
		self.assertEqual(meta['ClampMin'], '-1.5')
		self.assertEqual(meta['EditCondition'], 'bOn && Mode == EMode::B')
		self.assertEqual(meta['EditConditionHides'], '')
		self.assertEqual(meta['Keywords'], 'x, y')
		self.assertEqual(meta['ModuleRelativePath'], 'Public/Sample.h')
		flags = Tool.property_flags(prop, 'Sample.h')
		for name in ('Config', 'Edit', 'AdvancedDisplay', 'NativeAccessSpecifierPublic'):
			self.assertTrue(flags & Tool.CPF[name], name)


class HeaderErrors(unittest.TestCase):
	CASES = [
		('no generated include', 'USTRUCT()\nstruct FA { GENERATED_BODY() };\n', 'does not include "Sample.generated.h"'),
		('no generated body', '#include "Sample.generated.h"\nUSTRUCT()\nstruct FA { int32 X; };\n', 'has no GENERATED_BODY'),
		('class without base', '#include "Sample.generated.h"\nUCLASS()\nclass UA { GENERATED_BODY() };\n', 'needs a base class'),
		('struct prefix', '#include "Sample.generated.h"\nUSTRUCT()\nstruct Bad { GENERATED_BODY() };\n', 'must start with F'),
		('unterminated if', '#include "Sample.generated.h"\n#if WITH_EDITOR\nUSTRUCT()\nstruct FA { GENERATED_BODY() };\n', 'unterminated #if'),
		('interface prefix', '#include "Sample.generated.h"\nUINTERFACE()\nclass XI : public UInterface { GENERATED_BODY() };\n', 'must start with U'),
		('interface without body', '#include "Sample.generated.h"\nUINTERFACE()\nclass UI : public UInterface { GENERATED_BODY() };\nclass II { };\n', 'has no GENERATED_BODY'),
		('stray property', '#include "Sample.generated.h"\nUPROPERTY()\nint32 X;\nUSTRUCT()\nstruct FA { GENERATED_BODY() };\n', 'outside a reflected type'),
		('markup without declaration', '#include "Sample.generated.h"\nstruct FA {};\nUSTRUCT()\n', 'not followed by a declaration'),
	]

	def test_bad_headers_are_refused_with_the_reason(self):
		with tempfile.TemporaryDirectory() as root:
			for label, text, message in self.CASES:
				with self.subTest(label):
					header = os.path.join(root, 'Public', 'Sample.h')
					os.makedirs(os.path.dirname(header), exist_ok=True)
					with open(header, 'w') as f:
						f.write(text)
					with self.assertRaises(Tool.ToolError) as caught:
						Tool.process_header('Sample', root, header)
					self.assertIn(message, str(caught.exception))

	def test_two_reflected_headers_with_one_name_collide_and_outputs_are_rewritten_only_on_change(self):
		with tempfile.TemporaryDirectory() as root:
			body = '#pragma once\n#include "Same.generated.h"\nUSTRUCT()\nstruct F%s { GENERATED_BODY() };\n'
			paths = [os.path.join(root, 'Public', 'Same.h'), os.path.join(root, 'Private', 'Sub', 'Same.h')]
			for index, path in enumerate(paths):
				os.makedirs(os.path.dirname(path), exist_ok=True)
				with open(path, 'w') as f:
					f.write(body % ('A', 'B')[index])
			args = ['--module', 'Sample', '--module-dir', root, '--inc-dir', os.path.join(root, 'Inc'), '--src-dir', os.path.join(root, 'Src')]
			self.assertEqual(Tool.main(args + paths), 1)

			self.assertEqual(Tool.main(args + paths[:1]), 0)
			generated = os.path.join(root, 'Inc', 'Same.generated.h')
			source = os.path.join(root, 'Src', 'Public', 'Same.gen.cpp')
			os.utime(generated, (1, 1))
			os.utime(source, (1, 1))
			self.assertEqual(Tool.main(args + paths[:1]), 0)
			self.assertEqual(os.path.getmtime(generated), 1, 'unchanged output is not rewritten')
			self.assertEqual(os.path.getmtime(source), 1)


def run_tool(root, module_files, search_files=None):
	"""Runs the tool over a module's headers (and a search folder of other modules' headers): (status, stderr)."""
	def write(folder, files):
		paths = []
		for rel, text in files.items():
			path = os.path.join(folder, rel)
			os.makedirs(os.path.dirname(path), exist_ok=True)
			with open(path, 'w') as f:
				f.write(textwrap.dedent(text))
			paths.append(path)
		return paths
	module_dir = os.path.join(root, 'Module')
	headers = write(module_dir, module_files)
	search = os.path.join(root, 'Other')
	write(search, search_files or {})
	args = ['--module', 'Sample', '--module-dir', module_dir, '--inc-dir', os.path.join(root, 'Inc'),
		'--src-dir', os.path.join(root, 'Src'), '--class-search-dir', search, '--depfile', os.path.join(root, 'Tool.d')]
	errors = io.StringIO()
	with contextlib.redirect_stderr(errors):
		status = Tool.main(args + headers)
	return status, errors.getvalue()


BASE_IN_ANOTHER_MODULE = {'Public/OtherBase.h': '''
	#pragma once
	#include "OtherBase.generated.h"
	UCLASS()
	class OTHER_API UOtherBase : public UObject
	{
		GENERATED_BODY()
	protected:
		UPROPERTY()
		int32 Inherited;
	};
	'''}


class ParameterShadowing(unittest.TestCase):
	"""A UFUNCTION's parameter, or a dynamic delegate's in a class, may not have the name of a property of the class
	or of a reflected class it derives from."""

	REFUSED = [
		('a property of the class', '''
			UCLASS()
			class USample : public UObject
			{
				GENERATED_BODY()
			public:
				UFUNCTION(BlueprintCallable, Category = "Sample")
				static USample* Make(UObject* Owner,
					UScriptStruct* Kind, bool bQuiet = false);
			private:
				UPROPERTY()
				TObjectPtr<UScriptStruct> Kind;
			};
			''', 10, "Function parameter: 'Kind' cannot be defined in 'Make' as it is already defined in scope 'USample' (shadowing is not allowed)"),
		('a property of a reflected base in the same module', '''
			UCLASS()
			class USampleBase : public UObject
			{
				GENERATED_BODY()
			public:
				UPROPERTY()
				FString Label;
			};
			UCLASS()
			class USample : public USampleBase
			{
				GENERATED_BODY()
			public:
				UFUNCTION()
				void Rename(const FString& Label);
			};
			''', 17, "'Label' cannot be defined in 'Rename' as it is already defined in scope 'USampleBase'"),
		('a property of a reflected base in another module', '''
			UCLASS()
			class USample : public UOtherBase
			{
				GENERATED_BODY()
			public:
				UFUNCTION(BlueprintPure, Category = "Sample")
				int32 Scaled(UPARAM(ref) int32& Inherited) const;
			};
			''', 9, "'Inherited' cannot be defined in 'Scaled' as it is already defined in scope 'UOtherBase'"),
		('an editor-only property', '''
			UCLASS()
			class USample : public UObject
			{
				GENERATED_BODY()
			public:
				UFUNCTION()
				void Set(TMap<FString, int32> Pairs, int32 Note);
			#if WITH_EDITORONLY_DATA
				UPROPERTY()
				int32 Note;
			#endif
			};
			''', 9, "'Note' cannot be defined in 'Set'"),
		('a dynamic delegate declared in the class', '''
			UCLASS()
			class USample : public UObject
			{
				GENERATED_BODY()
			public:
				DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FOnChanged, int32, Code, const FString&, Detail);
				UPROPERTY(BlueprintAssignable)
				FOnChanged OnChanged;
				UPROPERTY()
				FString Detail;
			};
			''', 8, "'Detail' cannot be defined in 'FOnChanged'"),
	]

	def test_a_parameter_named_as_a_property_is_refused_at_its_line(self):
		for label, body, line, message in self.REFUSED:
			with self.subTest(label), tempfile.TemporaryDirectory() as root:
				status, errors = run_tool(root, {'Public/Sample.h': '#pragma once\n#include "Sample.generated.h"\n' + textwrap.dedent(body).lstrip('\n')},
					BASE_IN_ANOTHER_MODULE)
				self.assertEqual(status, 1)
				self.assertIn('error: Public/Sample.h:%d: ' % line, errors)
				self.assertIn(message, errors)

	def test_other_names_and_scopes_are_accepted(self):
		with tempfile.TemporaryDirectory() as root:
			status, errors = run_tool(root, {'Public/Sample.h': '''
				#pragma once
				#include "Sample.generated.h"
				DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FOnFileScope, const FString&, Label);
				UCLASS()
				class USample : public UOtherBase
				{
					GENERATED_BODY()
				public:
					DECLARE_DYNAMIC_DELEGATE_RetVal_OneParam(int32, FOnAsk, int32, InInherited);
					UFUNCTION(BlueprintCallable, Category = "Sample")
					static USample* Make(const FString& InLabel, const FString&, int32 Plain, EObjectFlags Flags = RF_NoFlags);
					UFUNCTION()
					void Use(int32 Other) { Plain = Other; }
					UPROPERTY()
					FString Label;
				private:
					int32 Plain = 0;
				};
				USTRUCT()
				struct FUnrelated
				{
					GENERATED_BODY()
					UPROPERTY()
					int32 Other = 0;
				};
				'''}, BASE_IN_ANOTHER_MODULE)
			self.assertEqual(status, 0, errors)
			with open(os.path.join(root, 'Tool.d')) as f:
				depfile = f.read()
			self.assertIn(os.path.join(root, 'Other', 'Public', 'OtherBase.h'), depfile, 'the base class\'s header is a dependency')


if __name__ == '__main__':
	unittest.main()
