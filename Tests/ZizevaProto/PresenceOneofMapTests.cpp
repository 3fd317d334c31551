// The rules that the accessors keep and that the codec relies on, as tables: presence flags of optional
// fields, typed enum getters, oneof cases, and map keys.

#include "ProtoTestSupport.h"

#include "zizeva/auth/v1/ZizevaAuthV1ApiKeys.h"
#include "zizeva/billing/v1/ZizevaBillingV1Billing.h"
#include "zizeva/common/v1/ZizevaCommonV1Errors.h"
#include "zizeva/documents/v1/ZizevaDocumentsV1Documents.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Edit.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Presence.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Projects.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Scenes.h"
#include "zizeva/resources/v1/ZizevaResourcesV1Resources.h"
#include "zizeva/users/v1/ZizevaUsersV1Users.h"

#include <functional>

using namespace ZizevaProtoTest;

namespace
{
	// One row of a check table. The std::function hides the message type, so rows for different
	// structs fit in one vector and share a single TEST_P body.
	struct FNamedCheck
	{
		// Becomes the last part of the test's name, so it must be unique within its suite and hold
		// just letters and digits.
		std::string Name;
		// Runs inside the test body, so a failed expectation in it counts against the row being
		// run.
		std::function<void()> Check;
	};

	// Gives GoogleTest the row's name instead of a running index, so a failure shows which field
	// or map kind broke.
	std::string CheckName(const testing::TestParamInfo<FNamedCheck>& Info)
	{
		return Info.param.Name;
	}

	// Optional fields ---------------------------------------------------------------------------------------

	/**
	 * The life of one optional field through its accessors: absent by default; present with the default value
	 * after Set of that value, which the encoding then carries; absent with the default value after Clear;
	 * and presence read from the flag alone, never from the value.
	 */
	template <typename MessageType, typename ValueType, typename SetterArg>
	FNamedCheck OptionalField(std::string Name, ValueType MessageType::*Member, bool MessageType::*Flag,
		void (MessageType::*Set)(SetterArg), void (MessageType::*Clear)(), TOptional<ValueType> (MessageType::*GetOpt)() const,
		ValueType Sample)
	{
		// Captures by value: the closure runs long after this function has returned, so a
		// reference to Sample or to a member pointer would dangle.
		return {Name, [=]()
		{
			MessageType Message;
			// Flag and getter are checked side by side, so a getter that worked from the value
			// instead of the flag would show up in one of the steps below.
			EXPECT_FALSE(Message.*Flag);
			EXPECT_FALSE((Message.*GetOpt)().IsSet());

			(Message.*Set)(ValueType());
			EXPECT_TRUE(Message.*Flag);
			// ASSERT, not EXPECT, because GetValue on an unset optional is an engine check
			// failure. It leaves just this closure, which is enough as nothing follows it.
			ASSERT_TRUE((Message.*GetOpt)().IsSet());
			EXPECT_EQ((Message.*GetOpt)().GetValue(), ValueType());
			// Zero, false and the empty string are what a field without presence would omit, so a
			// non-empty encoding here proves that the flag reached the codec.
			EXPECT_NE(HexOf(Message), std::string()) << "a present field at its default is sent";
			const MessageType Decoded = DecodeHex<MessageType>(HexOf(Message));
			EXPECT_TRUE(Decoded.*Flag) << "and read back as present";

			(Message.*Set)(Sample);
			// Sample has to differ from ValueType(). With equal values the reset after Clear and
			// the silent write further down would prove nothing.
			EXPECT_EQ(Message.*Member, Sample);
			(Message.*Clear)();
			EXPECT_FALSE(Message.*Flag);
			EXPECT_EQ(Message.*Member, ValueType());
			EXPECT_FALSE((Message.*GetOpt)().IsSet());
			EXPECT_EQ(HexOf(Message), std::string()) << "a cleared field is not sent";

			// Goes around the setter on purpose: the member is public, so the value can change
			// while the flag stays false.
			Message.*Member = Sample;
			EXPECT_FALSE((Message.*GetOpt)().IsSet()) << "writing the value alone does not make the field present";
			EXPECT_EQ(HexOf(Message), std::string()) << "and it is not sent";
			// The opposite half: the value is back at its default and the flag alone is raised,
			// and the getter must now return that default as a set value.
			Message.*Member = ValueType();
			Message.*Flag = true;
			ASSERT_TRUE((Message.*GetOpt)().IsSet()) << "the flag alone does";
			EXPECT_EQ((Message.*GetOpt)().GetValue(), ValueType());
		}};
	}

	// One row for each kind of member worth telling apart. BoolNamedHas covers a field whose own
	// name starts with Has, so its flag carries the prefix twice: bHasHasRender.
	std::vector<FNamedCheck> OptionalFields()
	{
		using FUpdateScene = FZizevaProjectsV1UpdateSceneRequest;
		// SetResourceType is overloaded for the typed enum and for int32, so its row needs the
		// static_cast to pick the int32 form; without it the template could not deduce SetterArg.
		// The enum rows work on the raw int32 member.
		return {
			OptionalField("Float", &FUpdateScene::Duration, &FUpdateScene::bHasDuration, &FUpdateScene::SetDuration,
				&FUpdateScene::ClearDuration, &FUpdateScene::GetDurationOpt, 4.5f),
			OptionalField("Double", &FZizevaProjectsV1UpdatePresenceRequest::ViewX, &FZizevaProjectsV1UpdatePresenceRequest::bHasViewX,
				&FZizevaProjectsV1UpdatePresenceRequest::SetViewX, &FZizevaProjectsV1UpdatePresenceRequest::ClearViewX,
				&FZizevaProjectsV1UpdatePresenceRequest::GetViewXOpt, 0.25),
			OptionalField("Int32InANestedSettingsMessage", &FZizevaProjectsV1RenderSettings::Fps, &FZizevaProjectsV1RenderSettings::bHasFps,
				&FZizevaProjectsV1RenderSettings::SetFps, &FZizevaProjectsV1RenderSettings::ClearFps,
				&FZizevaProjectsV1RenderSettings::GetFpsOpt, 24),
			OptionalField("Int32", &FZizevaUsersV1ModelLimit::RpmLimit, &FZizevaUsersV1ModelLimit::bHasRpmLimit,
				&FZizevaUsersV1ModelLimit::SetRpmLimit, &FZizevaUsersV1ModelLimit::ClearRpmLimit,
				&FZizevaUsersV1ModelLimit::GetRpmLimitOpt, -7),
			OptionalField("BoolNamedHas", &FZizevaProjectsV1ListProjectsRequest::HasRender, &FZizevaProjectsV1ListProjectsRequest::bHasHasRender,
				&FZizevaProjectsV1ListProjectsRequest::SetHasRender, &FZizevaProjectsV1ListProjectsRequest::ClearHasRender,
				&FZizevaProjectsV1ListProjectsRequest::GetHasRenderOpt, true),
			OptionalField("String", &FUpdateScene::Name, &FUpdateScene::bHasName, &FUpdateScene::SetName, &FUpdateScene::ClearName,
				&FUpdateScene::GetNameOpt, FString(TEXT("Opening"))),
			OptionalField("EnumOfTheSameFile", &FUpdateScene::ResourceType, &FUpdateScene::bHasResourceType,
				static_cast<void (FUpdateScene::*)(int32)>(&FUpdateScene::SetResourceType), &FUpdateScene::ClearResourceType,
				&FUpdateScene::GetResourceTypeOpt, 7),
			OptionalField("EnumOfAnotherFile", &FZizevaProjectsV1UpdateSceneOp::OldResourceType, &FZizevaProjectsV1UpdateSceneOp::bHasOldResourceType,
				&FZizevaProjectsV1UpdateSceneOp::SetOldResourceType, &FZizevaProjectsV1UpdateSceneOp::ClearOldResourceType,
				&FZizevaProjectsV1UpdateSceneOp::GetOldResourceTypeOpt, -1),
		};
	}

	// Empty because a row carries everything it needs; the class exists to give TEST_P its
	// parameter type and its suite name.
	class OptionalFieldRules : public testing::TestWithParam<FNamedCheck>
	{
	};

	TEST_P(OptionalFieldRules, FlagIsThePresence)
	{
		GetParam().Check();
	}

	// The first row runs as Kinds/OptionalFieldRules.FlagIsThePresence/Float, which is the form to
	// use in a test filter.
	INSTANTIATE_TEST_SUITE_P(Kinds, OptionalFieldRules, testing::ValuesIn(OptionalFields()), CheckName);

	TEST(OptionalFieldAccessors, ClearingAStringReleasesItsBuffer)
	{
		FZizevaProjectsV1UpdateSceneRequest Request;
		// The text must be non-empty so that the string owns heap memory before the clear;
		// otherwise the size check would pass without any release.
		Request.SetName(TEXT("A name long enough to own a buffer"));
		Request.ClearName();
		// Checks the allocation and not the length: a string emptied in place would have length 0
		// and could still hold its buffer.
		EXPECT_EQ(Request.Name.GetAllocatedSize(), 0u);
	}

	TEST(OptionalFieldAccessors, OptionalMessageCopiesInAndOut)
	{
		FZizevaProjectsV1RenderSettings Settings;
		Settings.SetFps(30);

		FZizevaProjectsV1Project Project;
		Project.SetRenderSettings(Settings);
		ASSERT_TRUE(Project.GetRenderSettingsOpt().IsSet());
		// A second call to the getter, held in a local so that it can be changed independently of
		// Project.
		TOptional<FZizevaProjectsV1RenderSettings> Copy = Project.GetRenderSettingsOpt();
		// Clears the flag in the copy. If the optional shared storage with Project, the next
		// expectation would find the flag false there too.
		Copy->ClearFps();
		EXPECT_TRUE(Project.RenderSettings.bHasFps) << "the optional is a copy";

		// Clearing has to reset the nested struct as well as the outer flag. Fps was 30 with its
		// own flag raised, and both must be gone.
		Project.ClearRenderSettings();
		EXPECT_FALSE(Project.bHasRenderSettings);
		EXPECT_FALSE(Project.RenderSettings.bHasFps);
		EXPECT_EQ(Project.RenderSettings.Fps, 0);
	}

	TEST(OptionalFieldAccessors, TypedSetterOfAnOptionalEnumSetsTheFlag)
	{
		FZizevaProjectsV1UpdateSceneRequest Request;
		// Picks the enum overload, the counterpart of the int32 overload used in the table. It
		// must raise the same flag and store the enumerator's number, 2.
		Request.SetResourceType(EZizevaProjectsV1ResourceType::RESOURCETYPEVIDEO);
		EXPECT_TRUE(Request.bHasResourceType);
		EXPECT_EQ(Request.ResourceType, 2);
		EXPECT_EQ(Request.GetResourceType(), EZizevaProjectsV1ResourceType::RESOURCETYPEVIDEO);
	}

	TEST(MessageFieldAccessors, SetterCopiesAndMarksPresent)
	{
		FZizevaAuthV1ApiKey Key;
		FZizevaGoogleProtobufTimestamp When;
		When.Seconds = 5;
		Key.SetCreatedAt(When);
		EXPECT_TRUE(Key.bHasCreatedAt);
		EXPECT_EQ(Key.CreatedAt.Seconds, 5);

		// The argument refers to the very member being set. A setter that reset the member before
		// copying would read the cleared value and leave Seconds at 0 instead of 5.
		Key.SetCreatedAt(Key.CreatedAt);
		EXPECT_EQ(Key.CreatedAt.Seconds, 5) << "setting a field from itself keeps its value";
	}

	// Typed enum getters ------------------------------------------------------------------------------------

	struct FEnumCase
	{
		// The number stored in the member, whether or not the enum names it.
		int32 Raw;
		// What the typed getter must make of that number.
		EZizevaDocumentsV1LibraryScope Expected;
	};

	class LibraryScopeGetter : public testing::TestWithParam<FEnumCase>
	{
	};

	// A number the enum does not name reads as the zero value, never as another enumerator, however its low
	// byte looks; the member keeps the number and the codec sends it back unchanged.
	TEST_P(LibraryScopeGetter, NamesOnlyNumbersTheEnumNames)
	{
		FZizevaDocumentsV1CreateLibraryDocumentRequest Request;
		// Written straight to the int32 member, since most of these numbers have no enumerator to
		// pass to the typed setter.
		Request.Scope = GetParam().Raw;
		EXPECT_EQ(Request.GetScope(), GetParam().Expected);
		// Reading through the getter must not normalise the member: after GetScope returns the
		// zero value for 257, Scope is still 257.
		EXPECT_EQ(Request.Scope, GetParam().Raw);
		// The full round trip shows that the number survives encoding and decoding, so a value
		// this enum does not name is passed on instead of lost.
		const FZizevaDocumentsV1CreateLibraryDocumentRequest Decoded = DecodeHex<FZizevaDocumentsV1CreateLibraryDocumentRequest>(HexOf(Request));
		EXPECT_EQ(Decoded.Scope, GetParam().Raw);
	}

	using ELibraryScope = EZizevaDocumentsV1LibraryScope;
	// The numbers above 255 and below 0 catch a cast to a byte-sized enum made before the range
	// check. 257 is 0x101 and -255 is 0xFFFFFF01; both have low byte 1 and would read as
	// LIBRARYSCOPEORG. 258 would read as LIBRARYSCOPEPERSONAL in the same way. 4 is the first
	// number past the named ones.
	INSTANTIATE_TEST_SUITE_P(Numbers, LibraryScopeGetter, testing::Values(
		FEnumCase{0, ELibraryScope::LIBRARYSCOPEUNSPECIFIED},
		FEnumCase{1, ELibraryScope::LIBRARYSCOPEORG},
		FEnumCase{2, ELibraryScope::LIBRARYSCOPEPERSONAL},
		FEnumCase{3, ELibraryScope::LIBRARYSCOPEPROJECT},
		FEnumCase{4, ELibraryScope::LIBRARYSCOPEUNSPECIFIED},
		FEnumCase{7, ELibraryScope::LIBRARYSCOPEUNSPECIFIED},
		FEnumCase{255, ELibraryScope::LIBRARYSCOPEUNSPECIFIED},
		FEnumCase{256, ELibraryScope::LIBRARYSCOPEUNSPECIFIED},
		FEnumCase{257, ELibraryScope::LIBRARYSCOPEUNSPECIFIED},
		FEnumCase{258, ELibraryScope::LIBRARYSCOPEUNSPECIFIED},
		FEnumCase{-1, ELibraryScope::LIBRARYSCOPEUNSPECIFIED},
		FEnumCase{-255, ELibraryScope::LIBRARYSCOPEUNSPECIFIED}));

	// Repeats the rule on enums from other packages, so that it is not tied to the library scope
	// getter alone.
	TEST(EnumAccessors, SetterStoresTheNumberAndOtherEnumsFollowTheSameRule)
	{
		FZizevaDocumentsV1CreateLibraryDocumentRequest Request;
		Request.SetScope(ELibraryScope::LIBRARYSCOPEPROJECT);
		EXPECT_EQ(Request.Scope, 3);

		FZizevaBillingV1PreviewPlanChangeResponse Preview;
		Preview.Direction = 3;
		EXPECT_EQ(Preview.GetDirection(), EZizevaBillingV1PlanChangeDirection::PLANCHANGEDIRECTIONNONE);
		// 261 is 256 + 5, so a getter that looked at the low byte would see 5 instead of an
		// unnamed number.
		Preview.Direction = 261;
		EXPECT_EQ(Preview.GetDirection(), EZizevaBillingV1PlanChangeDirection::PLANCHANGEDIRECTIONUNSPECIFIED);
		EXPECT_EQ(Preview.Direction, 261);

		FZizevaUsersV1Notification Notification;
		Notification.SetKind(EZizevaUsersV1NotificationKind::NOTIFICATIONKINDCOMMENTRESOLVED);
		EXPECT_EQ(Notification.Kind, 3);
		EXPECT_EQ(Notification.GetKind(), EZizevaUsersV1NotificationKind::NOTIFICATIONKINDCOMMENTRESOLVED);
	}

	// Oneofs ------------------------------------------------------------------------------------------------

	struct FOneofCase
	{
		std::string Name;
		// Puts a fresh edit into the state under test, through setters or by writing members
		// directly.
		std::function<void(FZizevaProjectsV1ProjectEdit&)> Build;
		// The case GetOpCase must report. It can differ from the raw OpCase number when that
		// number names no member.
		EZizevaProjectsV1ProjectEditOpCase ExpectedCase;
		// The exact expected encoding in the format of HexOf; an empty text means that nothing is
		// sent.
		const char* ExpectedHex;
	};

	FZizevaProjectsV1AddSceneOp AddSceneOp(const TCHAR* SceneId, int32 Position)
	{
		FZizevaProjectsV1AddSceneOp Op;
		Op.SceneId = SceneId;
		Op.Position = Position;
		return Op;
	}

	FZizevaProjectsV1RemoveSceneOp RemoveSceneOp(const TCHAR* SceneId)
	{
		FZizevaProjectsV1RemoveSceneOp Op;
		Op.SceneId = SceneId;
		return Op;
	}

	using EOpCase = EZizevaProjectsV1ProjectEditOpCase;

	// Each row pairs the reported case with the bytes, because the two must agree. A selected
	// member at its default still costs a tag and a zero length, so the choice itself reaches the
	// receiver. In the last two rows AddScene holds data but OpCase is 10 or 257: neither names a
	// member, so nothing is sent, although the low byte of 257 is 1.
	std::vector<FOneofCase> OneofCases()
	{
		return {
			{"Default", [](auto&) {}, EOpCase::NotSet, ""},
			{"OneMember", [](auto& E) { E.SetRemoveScene(RemoveSceneOp(TEXT("b"))); }, EOpCase::RemoveScene, "12 03 0A 01 62"},
			{"MemberAtItsDefault", [](auto& E) { E.SetSelectScene(FZizevaProjectsV1SelectSceneOp()); }, EOpCase::SelectScene, "32 00"},
			{"LaterSetterWins", [](auto& E) { E.SetAddScene(AddSceneOp(TEXT("a"), 2)); E.SetRemoveScene(RemoveSceneOp(TEXT("b"))); },
				EOpCase::RemoveScene, "12 03 0A 01 62"},
			{"SameSetterTwice", [](auto& E) { E.SetRemoveScene(RemoveSceneOp(TEXT("a"))); E.SetRemoveScene(RemoveSceneOp(TEXT("b"))); },
				EOpCase::RemoveScene, "12 03 0A 01 62"},
			{"Cleared", [](auto& E) { E.SetAddScene(AddSceneOp(TEXT("a"), 2)); E.ClearOp(); }, EOpCase::NotSet, ""},
			{"MemberWrittenWithoutCase", [](auto& E) { E.AddScene.SceneId = TEXT("a"); }, EOpCase::NotSet, ""},
			{"OnlyTheNamedMemberIsSent", [](auto& E) { E.SetRemoveScene(RemoveSceneOp(TEXT("b"))); E.AddScene.SceneId = TEXT("a"); },
				EOpCase::RemoveScene, "12 03 0A 01 62"},
			{"CaseWrittenDirectly", [](auto& E) { E.OpCase = 3; }, EOpCase::UpdateScene, "1A 00"},
			{"CaseNamingNoMember", [](auto& E) { E.SetAddScene(AddSceneOp(TEXT("a"), 2)); E.OpCase = 10; }, EOpCase::NotSet, ""},
			{"CaseWhoseLowByteNamesAMember", [](auto& E) { E.SetAddScene(AddSceneOp(TEXT("a"), 2)); E.OpCase = 257; }, EOpCase::NotSet, ""},
		};
	}

	class ProjectEditOneof : public testing::TestWithParam<FOneofCase>
	{
	};

	TEST_P(ProjectEditOneof, CaseNamesTheOneMemberSent)
	{
		FZizevaProjectsV1ProjectEdit Edit;
		// Edit is new for each row, so no leftovers from one row can affect the next.
		GetParam().Build(Edit);
		EXPECT_EQ(Edit.GetOpCase(), GetParam().ExpectedCase);
		EXPECT_EQ(HexOf(Edit), std::string(GetParam().ExpectedHex));
	}

	// The rows are of another type than FNamedCheck, so CheckName does not fit and a lambda reads
	// the name.
	INSTANTIATE_TEST_SUITE_P(Setters, ProjectEditOneof, testing::ValuesIn(OneofCases()),
		[](const testing::TestParamInfo<FOneofCase>& Info) { return Info.param.Name; });

	TEST(OneofMembers, SetterResetsTheOtherMembersAndReleasesTheirStrings)
	{
		FZizevaProjectsV1ProjectEdit Edit;
		// Fills both the string and the number, so that the reset of each can be seen after the
		// other setter has run.
		Edit.SetAddScene(AddSceneOp(TEXT("a scene id long enough to own a buffer"), 2));
		Edit.SetRemoveScene(RemoveSceneOp(TEXT("b")));
		EXPECT_EQ(Edit.OpCase, 2);
		EXPECT_EQ(Edit.RemoveScene.SceneId, FString(TEXT("b")));
		EXPECT_TRUE(Edit.AddScene.SceneId.IsEmpty());
		// An unselected member should not keep memory alive, so the buffer must be gone and not
		// just the text.
		EXPECT_EQ(Edit.AddScene.SceneId.GetAllocatedSize(), 0u);
		EXPECT_EQ(Edit.AddScene.Position, 0);
	}

	TEST(OneofMembers, SetterTakesItsValueFromTheStructItself)
	{
		FZizevaProjectsV1ProjectEdit Edit;
		// Fills the member without selecting it: OpCase is still 0 until SetUpdateScene runs.
		Edit.UpdateScene.SetNewName(TEXT("x"));
		Edit.AddScene.SceneId = TEXT("leftover");
		// The argument aliases a member of the struct that the setter resets. The value has to be
		// secured before the reset, or NewName and its flag would be wiped before they are copied.
		Edit.SetUpdateScene(Edit.UpdateScene);
		EXPECT_EQ(Edit.OpCase, 3);
		EXPECT_TRUE(Edit.UpdateScene.bHasNewName) << "the member's own presence flags are copied";
		EXPECT_EQ(Edit.UpdateScene.NewName, FString(TEXT("x")));
		EXPECT_TRUE(Edit.AddScene.SceneId.IsEmpty());
	}

	TEST(OneofMembers, DecodingKeepsTheLastMemberOnTheWire)
	{
		FZizevaProjectsV1ProjectEdit Edit;
		// Old content that must not survive: decoding into a used struct has to give the same
		// result as decoding into a new one.
		Edit.SetAddScene(AddSceneOp(TEXT("old"), 1));
		// remove_scene "b", then add_scene "a"
		ASSERT_TRUE(FZizevaProjectsV1ProjectEdit::FromProtoBytes(FromHex("12 03 0A 01 62 0A 03 0A 01 61"), Edit));
		// Both members are on the wire, and the later one wins even though its field number is
		// lower.
		EXPECT_EQ(Edit.GetOpCase(), EOpCase::AddScene);
		EXPECT_EQ(Edit.AddScene.SceneId, FString(TEXT("a")));
		EXPECT_TRUE(Edit.RemoveScene.SceneId.IsEmpty());

		// Reuses the same Edit, now holding add_scene from the first decode, to check the reset in
		// the other direction.
		ASSERT_TRUE(FZizevaProjectsV1ProjectEdit::FromProtoBytes(FromHex("12 03 0A 01 62"), Edit));
		EXPECT_EQ(Edit.GetOpCase(), EOpCase::RemoveScene);
		EXPECT_TRUE(Edit.AddScene.SceneId.IsEmpty()) << "decoding starts from a reset struct";
	}

	TEST(OneofMembers, FinalizeUploadResultSwitchesBetweenResourceAndError)
	{
		FZizevaProjectsV1ResourceRef Resource;
		Resource.Id = TEXT("r");
		// The timestamp is all zeros, so the raised flag is the one trace it leaves in Resource.
		// That makes the flag check below meaningful.
		Resource.SetCreatedAt(FZizevaGoogleProtobufTimestamp());
		FZizevaResourcesV1UploadItemError Error;
		Error.Message = TEXT("too large");

		FZizevaResourcesV1FinalizeUploadResult Result;
		Result.SetResource(Resource);
		// Must reset Resource as deeply as a fresh struct: its text and the presence flag nested
		// in it.
		Result.SetError(Error);
		EXPECT_EQ(Result.GetResultCase(), EZizevaResourcesV1FinalizeUploadResultResultCase::Error);
		EXPECT_TRUE(Result.Resource.Id.IsEmpty());
		EXPECT_FALSE(Result.Resource.bHasCreatedAt);

		const FZizevaResourcesV1FinalizeUploadResult Decoded = DecodeHex<FZizevaResourcesV1FinalizeUploadResult>(HexOf(Result));
		EXPECT_EQ(Decoded.ResultCase, 2);
		EXPECT_EQ(Decoded.Error.Message, FString(TEXT("too large")));

		// Clearing returns the case to 0 and also empties the member that was selected, so no text
		// lingers.
		Result.ClearResult();
		EXPECT_EQ(Result.ResultCase, 0);
		EXPECT_TRUE(Result.Error.Message.IsEmpty());
		EXPECT_EQ(HexOf(Result), std::string());
	}

	// Maps --------------------------------------------------------------------------------------------------

	/** A map member whose keys differ only in letter case: both entries survive binary and JSON. */
	template <typename MessageType, typename MapType>
	FNamedCheck MapKeysKeepTheirCase(std::string Name, MapType MessageType::*Map, const char* BinaryWithBothKeys, const char* JsonWithBothKeys)
	{
		// The two text parameters are captured as pointers. That holds because callers pass string
		// literals, which live as long as the program.
		return {Name, [=]()
		{
			const MessageType FromBinary = DecodeHex<MessageType>(BinaryWithBothKeys);
			// Engine maps keyed by FString ignore letter case by default, which would fold "key"
			// and "Key" into one entry. Num() of 2 shows that these maps compare exactly.
			EXPECT_EQ((FromBinary.*Map).Num(), 2);
			EXPECT_TRUE((FromBinary.*Map).Contains(TEXT("key")));
			EXPECT_TRUE((FromBinary.*Map).Contains(TEXT("Key")));
			// A third spelling must miss, which proves that the lookup is exact and not just that
			// two entries were stored.
			EXPECT_FALSE((FromBinary.*Map).Contains(TEXT("KEY")));

			const MessageType FromJson = DecodeJson<MessageType>(JsonWithBothKeys);
			EXPECT_EQ((FromJson.*Map).Num(), 2);

			// Counts entries after another round trip instead of comparing bytes, so the check
			// does not depend on the order in which the map writes them.
			const MessageType Again = DecodeHex<MessageType>(HexOf(FromBinary));
			EXPECT_EQ((Again.*Map).Num(), 2) << "both entries are sent again";
		}};
	}

	// Entries are field 1 key "key" or "Key", field 2 value.
	std::vector<FNamedCheck> MapCases()
	{
		// One row for each kind of map value. The Struct row's JSON has no "fields" wrapper,
		// because protobuf maps Struct straight to a JSON object.
		return {
			MapKeysKeepTheirCase("StringValues", &FZizevaCommonV1ErrorDetails::Context,
				"12 0A 0A 03 6B 65 79 12 03 6F 6E 65 12 0A 0A 03 4B 65 79 12 03 74 77 6F",
				R"({"context":{"key":"one","Key":"two"}})"),
			MapKeysKeepTheirCase("BoolValues", &FZizevaUsersV1GetFeatureFlagsResponse::Flags,
				"0A 07 0A 03 6B 65 79 10 01 0A 07 0A 03 4B 65 79 10 00",
				R"({"flags":{"key":true,"Key":false}})"),
			MapKeysKeepTheirCase("Int32Values", &FZizevaProjectsV1EditDelta::UpdatedPositions,
				"22 07 0A 03 6B 65 79 10 01 22 07 0A 03 4B 65 79 10 02",
				R"({"updatedPositions":{"key":1,"Key":2}})"),
			MapKeysKeepTheirCase("MessageValues", &FZizevaProjectsV1EditDelta::UpdatedScenes,
				"1A 0A 0A 03 6B 65 79 12 03 0A 01 61 1A 0A 0A 03 4B 65 79 12 03 0A 01 62",
				R"({"updatedScenes":{"key":{"id":"a"},"Key":{"id":"b"}}})"),
			MapKeysKeepTheirCase("StructFields", &FZizevaGoogleProtobufStruct::Fields,
				"0A 10 0A 03 6B 65 79 12 09 11 00 00 00 00 00 00 F0 3F 0A 10 0A 03 4B 65 79 12 09 11 00 00 00 00 00 00 00 40",
				R"({"key":1,"Key":2})"),
		};
	}

	class MapKeys : public testing::TestWithParam<FNamedCheck>
	{
	};

	TEST_P(MapKeys, DifferInLetterCase)
	{
		GetParam().Check();
	}

	INSTANTIATE_TEST_SUITE_P(Values, MapKeys, testing::ValuesIn(MapCases()), CheckName);

	TEST(MapMembers, TheSameKeyTwiceOnTheWireKeepsTheLastValue)
	{
		const FZizevaCommonV1ErrorDetails Details =
			DecodeHex<FZizevaCommonV1ErrorDetails>("12 0A 0A 03 6B 65 79 12 03 6F 6E 65 12 0A 0A 03 6B 65 79 12 03 74 77 6F");
		// Two entries with an identical key fold into one, in contrast to the keys above that
		// differ in case.
		ASSERT_EQ(Details.Context.Num(), 1);
		// FindRef returns an empty string for a missing key, so this also fails if the key was
		// lost.
		EXPECT_EQ(Details.Context.FindRef(TEXT("key")), FString(TEXT("two")));
	}

	TEST(MapMembers, AddingAnExactKeyReplacesItsValue)
	{
		FZizevaCommonV1ErrorDetails Details;
		Details.Context.Add(TEXT("required"), TEXT("5"));
		Details.Context.Add(TEXT("Required"), TEXT("6"));
		// Equal in case to the first key, so it replaces 5 with 7 and leaves the entry for
		// "Required" at 6.
		Details.Context.Add(TEXT("required"), TEXT("7"));
		EXPECT_EQ(Details.Context.Num(), 2);
		EXPECT_EQ(Details.Context.FindRef(TEXT("required")), FString(TEXT("7")));
		EXPECT_EQ(Details.Context.FindRef(TEXT("Required")), FString(TEXT("6")));
	}

	TEST(MapMembers, EmptyMapsAreNotSentAndDecodingReplacesEntries)
	{
		FZizevaUsersV1GetFeatureFlagsResponse Flags;
		EXPECT_EQ(HexOf(Flags), std::string());
		// The old entry must disappear: decoding replaces the map and does not merge into it.
		Flags.Flags.Add(TEXT("old"), true);
		ASSERT_TRUE(FZizevaUsersV1GetFeatureFlagsResponse::FromProtoBytes(FromHex("0A 07 0A 03 6E 65 77 10 01"), Flags));
		EXPECT_EQ(Flags.Flags.Num(), 1);
		EXPECT_TRUE(Flags.Flags.Contains(TEXT("new")));
	}
}
