#include "Shared/ZizevaReflectedCalls.h"

#include "Components/SceneCaptureComponent2D.h"
#include "Graph/MovieGraphBlueprintLibrary.h"
#include "Graph/MovieGraphConfig.h"
#include "Graph/MovieGraphNode.h"
#include "Graph/MovieGraphPin.h"
#include "Graph/MovieGraphPipeline.h"
#include "MoviePipelineConfigBase.h"
#include "MoviePipelineConsoleVariableSetting.h"
#include "MoviePipelineQueue.h"
#include "MoviePipelineSetting.h"
#include "MovieSceneSequence.h"
#include "Sections/MovieSceneCinematicShotSection.h"
#include "Sections/MovieSceneSubSection.h"
#include "ToolMenu.h"
#include "ToolMenus.h"
#include "UObject/Class.h"
#include "UObject/UnrealType.h"

#include <type_traits>

DEFINE_LOG_CATEGORY_STATIC(LogZizevaReflectedCalls, Log, All);

namespace
{
	template <typename T>
	struct TSubclassOfParts : std::false_type
	{
	};
	template <typename T>
	struct TSubclassOfParts<TSubclassOf<T>> : std::true_type
	{
		using ClassType = T;
	};

	template <typename T>
	struct TArrayParts : std::false_type
	{
	};
	template <typename T>
	struct TArrayParts<TArray<T>> : std::true_type
	{
		using ElementType = T;
	};

	/** Whether the property describes a value of C++ type T: the same kind of property, and for an object the same
	 *  class, for a class the same meta class, for a struct the same struct, for an array an element of T's. */
	template <typename T>
	bool DescribesValueOf(const FProperty& Property)
	{
		if constexpr (std::is_same_v<T, bool>)
		{
			const FBoolProperty* Bool = CastField<FBoolProperty>(&Property);
			return Bool && Bool->IsNativeBool();
		}
		else if constexpr (std::is_same_v<T, float>)
		{
			return CastField<FFloatProperty>(&Property) != nullptr;
		}
		else if constexpr (std::is_same_v<T, FString>)
		{
			return CastField<FStrProperty>(&Property) != nullptr;
		}
		else if constexpr (std::is_same_v<T, FName>)
		{
			return CastField<FNameProperty>(&Property) != nullptr;
		}
		else if constexpr (TSubclassOfParts<T>::value)
		{
			const FClassProperty* Class = CastField<FClassProperty>(&Property);
			return Class && Class->MetaClass == TSubclassOfParts<T>::ClassType::StaticClass();
		}
		else if constexpr (std::is_pointer_v<T>)
		{
			using ObjectType = std::remove_cv_t<std::remove_pointer_t<T>>;
			const FObjectProperty* Object = CastField<FObjectProperty>(&Property);
			return Object && !CastField<FClassProperty>(&Property) && Object->PropertyClass == ObjectType::StaticClass();
		}
		else if constexpr (TArrayParts<T>::value)
		{
			using ElementType = typename TArrayParts<T>::ElementType;
			const FArrayProperty* Array = CastField<FArrayProperty>(&Property);
			return Array && Array->Inner && Array->Inner->GetSize() == (int32)sizeof(ElementType) && DescribesValueOf<ElementType>(*Array->Inner);
		}
		else
		{
			const FStructProperty* Struct = CastField<FStructProperty>(&Property);
			return Struct && Struct->Struct == T::StaticStruct();
		}
	}

	/** T as this module passes it, for the log. */
	template <typename T>
	FString DescribeType()
	{
		if constexpr (std::is_same_v<T, bool>)
		{
			return TEXT("bool");
		}
		else if constexpr (std::is_same_v<T, float>)
		{
			return TEXT("float");
		}
		else if constexpr (std::is_same_v<T, FString>)
		{
			return TEXT("FString");
		}
		else if constexpr (std::is_same_v<T, FName>)
		{
			return TEXT("FName");
		}
		else if constexpr (TSubclassOfParts<T>::value)
		{
			return FString::Printf(TEXT("TSubclassOf<%s>"), *TSubclassOfParts<T>::ClassType::StaticClass()->GetName());
		}
		else if constexpr (std::is_pointer_v<T>)
		{
			return std::remove_cv_t<std::remove_pointer_t<T>>::StaticClass()->GetName() + TEXT("*");
		}
		else if constexpr (TArrayParts<T>::value)
		{
			return FString::Printf(TEXT("TArray<%s>"), *DescribeType<typename TArrayParts<T>::ElementType>());
		}
		else
		{
			return T::StaticStruct()->GetName();
		}
	}

	/** One value of a parameter block as this module lays it out. */
	struct FPassedParm
	{
		int32 Offset;
		int32 Size;
		bool bReturnValue;
		bool (*Describes)(const FProperty& Property);
		FString (*Describe)();
	};

	/** A parameter the function takes, at its place in the block. */
	template <typename BlockType, typename ValueType>
	FPassedParm ParmAt(const BlockType& Block, const ValueType& Value)
	{
		return {(int32)((const uint8*)&Value - (const uint8*)&Block), (int32)sizeof(ValueType), false, &DescribesValueOf<ValueType>, &DescribeType<ValueType>};
	}

	/** The function's return value, at its place in the block. */
	template <typename BlockType, typename ValueType>
	FPassedParm ResultAt(const BlockType& Block, const ValueType& Value)
	{
		FPassedParm Passed = ParmAt(Block, Value);
		Passed.bReturnValue = true;
		return Passed;
	}

	/** Where the property's value lies in a parameter block: the engine's own way to a value in its container. */
	int32 OffsetInBlock(const FProperty& Property, const void* Block)
	{
		return (int32)(Property.ContainerPtrToValuePtr<uint8>(Block) - (const uint8*)Block);
	}

	FString DescribeProperty(const FProperty& Property, const void* Block)
	{
		// A container's type gives its elements' in the extended text ("TArray" and "<FString>").
		FString Extended;
		const FString Type = Property.GetCPPType(&Extended);
		return FString::Printf(TEXT("%s%s %s (%s, %d bytes at %d)"), *Type, *Extended, *Property.GetName(), *Property.GetClass()->GetName(), Property.GetSize(),
			OffsetInBlock(Property, Block));
	}

	FString DescribePassed(const FPassedParm& Passed)
	{
		return FString::Printf(TEXT("%s%s (%d bytes at %d)"), *Passed.Describe(), Passed.bReturnValue ? TEXT(" as the result") : TEXT(""), Passed.Size, Passed.Offset);
	}

	/**
	 * Whether the function's parameters are the ones passed, one for one in their order, with the return value where
	 * it is passed; else the first difference. The engine's ParmsSize ends where the last parameter ends, short of
	 * the padding a struct of them has after it; it must lie between the end of the last value passed and the
	 * block's size, so that the call touches nothing outside the block.
	 */
	bool TakesPassedParms(const UFunction& Function, TConstArrayView<FPassedParm> Values, const void* Block, int32 BlockSize, FString& OutReason)
	{
		const int32 Count = Values.Num();
		int32 Index = 0;
		int32 End = 0;
		for (TFieldIterator<FProperty> It(&Function); It && It->HasAnyPropertyFlags(CPF_Parm); ++It, ++Index)
		{
			const FProperty& Property = **It;
			if (Index >= Count)
			{
				OutReason = FString::Printf(TEXT("it takes %s beyond the %d value(s) this plugin passes"), *DescribeProperty(Property, Block), Count);
				return false;
			}
			const FPassedParm& Value = Values[Index];
			const bool bReturn = Property.HasAnyPropertyFlags(CPF_ReturnParm);
			const bool bOutput = !bReturn && Property.HasAnyPropertyFlags(CPF_OutParm) && !Property.HasAnyPropertyFlags(CPF_ConstParm);
			if (bReturn != Value.bReturnValue || bOutput || OffsetInBlock(Property, Block) != Value.Offset || Property.GetSize() != Value.Size ||
				!Value.Describes(Property))
			{
				OutReason = FString::Printf(TEXT("value %d is %s%s%s where this plugin passes %s"), Index + 1, bReturn ? TEXT("the result ") : TEXT(""), *DescribeProperty(Property, Block),
					bOutput ? TEXT(", an output") : TEXT(""), *DescribePassed(Value));
				return false;
			}
			End = FMath::Max(End, Value.Offset + Value.Size);
		}
		if (Index < Count)
		{
			OutReason = FString::Printf(TEXT("it takes %d value(s) where this plugin passes %d, the next %s"), Index, Count, *DescribePassed(Values[Index]));
			return false;
		}
		const FPassedParm* const Return = Count > 0 && Values[Count - 1].bReturnValue ? &Values[Count - 1] : nullptr;
		if (Function.NumParms != Count || (Return && Function.ReturnValueOffset != Return->Offset))
		{
			OutReason = FString::Printf(TEXT("it counts %d value(s) with its result at %d where this plugin passes %d with the result at %d"), (int32)Function.NumParms,
				(int32)Function.ReturnValueOffset, Count, Return ? Return->Offset : (int32)MAX_uint16);
			return false;
		}
		if (Function.ParmsSize < End || Function.ParmsSize > BlockSize)
		{
			OutReason = FString::Printf(TEXT("its parameters take %d bytes where this plugin passes %d to %d"), (int32)Function.ParmsSize, End, BlockSize);
			return false;
		}
		return true;
	}

	/**
	 * Calls the UFUNCTION of that name on the object with the parameter block, laid out as the engine's header tool
	 * lays out that function's parameters (their values in declaration order, then ReturnValue), when the function's
	 * parameter properties are the values passed. False, with the reason logged, when the object has no such function
	 * or its parameters differ; false without a word for no object.
	 */
	template <typename ParmsType>
	bool CallFunction(const UObject* Target, const TCHAR* FunctionName, ParmsType& Parms, TConstArrayView<FPassedParm> Passed)
	{
		if (Target == nullptr)
		{
			return false;
		}
		UObject* Object = const_cast<UObject*>(Target);
		UFunction* Function = Object->FindFunction(FName(FunctionName));
		if (Function == nullptr)
		{
			UE_LOG(LogZizevaReflectedCalls, Error, TEXT("%s has no function %s; it is not called"), *Object->GetClass()->GetName(), FunctionName);
			return false;
		}
		FString Reason;
		if (!TakesPassedParms(*Function, Passed, &Parms, (int32)sizeof(ParmsType), Reason))
		{
			UE_LOG(LogZizevaReflectedCalls, Error, TEXT("%s.%s is not called: %s"), *Object->GetClass()->GetName(), FunctionName, *Reason);
			return false;
		}
		Object->ProcessEvent(Function, &Parms);
		return true;
	}
}

namespace ZizevaReflectedCalls
{
	UToolMenu* ExtendMenu(UToolMenus* Menus, FName MenuName)
	{
		struct
		{
			FName Name;
			UToolMenu* ReturnValue = nullptr;
		} Parms{MenuName};
		CallFunction(Menus, TEXT("ExtendMenu"), Parms, {ParmAt(Parms, Parms.Name), ResultAt(Parms, Parms.ReturnValue)});
		return Parms.ReturnValue;
	}

	UMoviePipelineExecutorJob* AllocateNewJob(UMoviePipelineQueue* Queue, TSubclassOf<UMoviePipelineExecutorJob> JobType)
	{
		struct
		{
			TSubclassOf<UMoviePipelineExecutorJob> InJobType;
			UMoviePipelineExecutorJob* ReturnValue = nullptr;
		} Parms{JobType};
		CallFunction(Queue, TEXT("AllocateNewJob"), Parms, {ParmAt(Parms, Parms.InJobType), ResultAt(Parms, Parms.ReturnValue)});
		return Parms.ReturnValue;
	}

	UMoviePipelineSetting* FindOrAddSettingByClass(UMoviePipelineConfigBase* Config, TSubclassOf<UMoviePipelineSetting> SettingClass,
		bool bIncludeDisabledSettings, bool bExactMatch)
	{
		struct
		{
			TSubclassOf<UMoviePipelineSetting> InClass;
			bool bIncludeDisabledSettings;
			bool bExactMatch;
			UMoviePipelineSetting* ReturnValue = nullptr;
		} Parms{SettingClass, bIncludeDisabledSettings, bExactMatch};
		CallFunction(Config, TEXT("FindOrAddSettingByClass"), Parms,
			{ParmAt(Parms, Parms.InClass), ParmAt(Parms, Parms.bIncludeDisabledSettings), ParmAt(Parms, Parms.bExactMatch), ResultAt(Parms, Parms.ReturnValue)});
		return Parms.ReturnValue;
	}

	bool AddOrUpdateConsoleVariable(UMoviePipelineConsoleVariableSetting* Setting, const FString& Name, float Value)
	{
		struct
		{
			FString Name;
			float Value;
			bool ReturnValue = false;
		} Parms{Name, Value};
		return CallFunction(Setting, TEXT("AddOrUpdateConsoleVariable"), Parms, {ParmAt(Parms, Parms.Name), ParmAt(Parms, Parms.Value), ResultAt(Parms, Parms.ReturnValue)})
			&& Parms.ReturnValue;
	}

	bool AddLabeledEdge(UMovieGraphConfig* Graph, UMovieGraphNode* FromNode, FName FromPinLabel, UMovieGraphNode* ToNode, FName ToPinLabel)
	{
		struct
		{
			UMovieGraphNode* FromNode;
			FName FromPinLabel;
			UMovieGraphNode* ToNode;
			FName ToPinLabel;
			bool ReturnValue = false;
		} Parms{FromNode, FromPinLabel, ToNode, ToPinLabel};
		return CallFunction(Graph, TEXT("AddLabeledEdge"), Parms,
				   {ParmAt(Parms, Parms.FromNode), ParmAt(Parms, Parms.FromPinLabel), ParmAt(Parms, Parms.ToNode), ParmAt(Parms, Parms.ToPinLabel), ResultAt(Parms, Parms.ReturnValue)})
			&& Parms.ReturnValue;
	}

	TOptional<TArray<UMovieGraphPin*>> GetAllConnectedPins(const UMovieGraphPin* Pin)
	{
		struct
		{
			TArray<UMovieGraphPin*> ReturnValue;
		} Parms;
		if (!CallFunction(Pin, TEXT("GetAllConnectedPins"), Parms, {ResultAt(Parms, Parms.ReturnValue)}))
		{
			return NullOpt;
		}
		return MoveTemp(Parms.ReturnValue);
	}

	TOptional<float> GetCompletionPercentage(const UMovieGraphPipeline* Pipeline)
	{
		struct
		{
			const UMovieGraphPipeline* InPipeline;
			float ReturnValue = 0.0f;
		} Parms{Pipeline};
		// A static function: it runs on the class default object.
		if (!CallFunction(GetDefault<UMovieGraphBlueprintLibrary>(), TEXT("GetCompletionPercentage"), Parms, {ParmAt(Parms, Parms.InPipeline), ResultAt(Parms, Parms.ReturnValue)}))
		{
			return NullOpt;
		}
		return Parms.ReturnValue;
	}

	TOptional<UMovieSceneSequence*> GetSequence(const UMovieSceneSubSection* Section)
	{
		struct
		{
			UMovieSceneSequence* ReturnValue = nullptr;
		} Parms;
		if (!CallFunction(Section, TEXT("GetSequence"), Parms, {ResultAt(Parms, Parms.ReturnValue)}))
		{
			return NullOpt;
		}
		return Parms.ReturnValue;
	}

	bool SetSequence(UMovieSceneSubSection* Section, UMovieSceneSequence* Sequence)
	{
		struct
		{
			UMovieSceneSequence* Sequence;
		} Parms{Sequence};
		return CallFunction(Section, TEXT("SetSequence"), Parms, {ParmAt(Parms, Parms.Sequence)});
	}

	TOptional<FString> GetShotDisplayName(const UMovieSceneCinematicShotSection* Section)
	{
		struct
		{
			FString ReturnValue;
		} Parms;
		if (!CallFunction(Section, TEXT("GetShotDisplayName"), Parms, {ResultAt(Parms, Parms.ReturnValue)}))
		{
			return NullOpt;
		}
		return MoveTemp(Parms.ReturnValue);
	}

	bool CaptureScene(USceneCaptureComponent2D* Component)
	{
		struct
		{
		} Parms;
		return CallFunction(Component, TEXT("CaptureScene"), Parms, {});
	}

	TOptional<TArray<FEngineShowFlagsSetting>> GetShowFlagSettings(const USceneCaptureComponent* Component)
	{
		struct
		{
			TArray<FEngineShowFlagsSetting> ReturnValue;
		} Parms;
		if (!CallFunction(Component, TEXT("GetShowFlagSettings"), Parms, {ResultAt(Parms, Parms.ReturnValue)}))
		{
			return NullOpt;
		}
		return MoveTemp(Parms.ReturnValue);
	}

	bool SetShowFlagSettings(USceneCaptureComponent* Component, const TArray<FEngineShowFlagsSetting>& Settings)
	{
		struct
		{
			TArray<FEngineShowFlagsSetting> InShowFlagSettings;
		} Parms{Settings};
		return CallFunction(Component, TEXT("SetShowFlagSettings"), Parms, {ParmAt(Parms, Parms.InShowFlagSettings)});
	}
}
