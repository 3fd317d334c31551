// UE::Tasks: work launched onto the worker threads, with a handle that tells when it finished, waits for
// it (with or without a time limit) and holds its result.
#pragma once

#include "CoreTypes.h"
#include "Misc/Timespan.h"
#include "Templates/Function.h"
#include "Templates/SharedPointer.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <type_traits>

namespace UE::Tasks
{
	enum class ETaskPriority : int8
	{
		High,
		Normal,
		BackgroundHigh,
		BackgroundNormal,
		BackgroundLow,
		Count,
		Default = Normal,
	};

	namespace Private
	{
		/** What a task handle shares with the worker that runs the task. */
		class CORE_API FTaskState
		{
		public:
			virtual ~FTaskState() = default;

			bool IsCompleted() const { return bCompleted.load(); }
			/** Waits until the task finished or Seconds passed (negative: no limit); whether it finished. */
			bool Wait(double Seconds) const;
			/** Runs the body on this thread and marks the task finished. */
			void Execute();

		protected:
			virtual void Run() = 0;

		private:
			mutable std::mutex Mutex;
			mutable std::condition_variable Finished;
			std::atomic<bool> bCompleted{false};
		};

		template <typename ResultType>
		class TTaskState final : public FTaskState
		{
		public:
			explicit TTaskState(TUniqueFunction<ResultType()>&& InBody)
				: Body(MoveTemp(InBody))
			{
			}

			template <typename T = ResultType>
				requires(!std::is_void_v<T>)
			T& GetResult()
			{
				return *Result;
			}

		private:
			void Run() override
			{
				if constexpr (std::is_void_v<ResultType>)
				{
					Body();
				}
				else
				{
					Result.emplace(Body());
				}
				Body = nullptr;
			}

			TUniqueFunction<ResultType()> Body;
			std::conditional_t<std::is_void_v<ResultType>, char, std::optional<ResultType>> Result{};
		};

		/** Hands the state to a worker thread, which runs it. */
		CORE_API void LaunchOnWorker(TSharedRef<FTaskState, ESPMode::ThreadSafe> State, ETaskPriority Priority);
	}

	/** A launched task, or none (a default-constructed handle). */
	class FTask
	{
	public:
		FTask() = default;

		bool IsValid() const { return State.IsValid(); }
		/** The task has finished; true for no task. */
		bool IsCompleted() const { return !State.IsValid() || State->IsCompleted(); }
		/** Waits until the task finished; true. */
		bool Wait() const { return !State.IsValid() || State->Wait(-1.0); }
		/** Waits at most Timeout; whether the task finished. */
		bool Wait(FTimespan Timeout) const { return !State.IsValid() || State->Wait(Timeout.GetTotalSeconds()); }

		bool operator==(const FTask& Other) const { return State == Other.State; }
		bool operator!=(const FTask& Other) const { return State != Other.State; }

	protected:
		TSharedPtr<Private::FTaskState, ESPMode::ThreadSafe> State;
	};

	template <typename ResultType>
	class TTask : public FTask
	{
	public:
		TTask() = default;
		explicit TTask(TSharedRef<Private::TTaskState<ResultType>, ESPMode::ThreadSafe> InState) { State = InState; }

		/** The task's result; waits for the task first. */
		ResultType& GetResult()
		{
			check(IsValid());
			Wait();
			return StaticCastSharedPtr<Private::TTaskState<ResultType>>(State)->GetResult();
		}
	};

	template <>
	class TTask<void> : public FTask
	{
	public:
		TTask() = default;
		explicit TTask(TSharedRef<Private::TTaskState<void>, ESPMode::ThreadSafe> InState) { State = InState; }
	};

	/** Runs the body on a worker thread; the handle of the task. */
	template <typename TaskBodyType>
	TTask<std::invoke_result_t<TaskBodyType>> Launch(const TCHAR* DebugName, TaskBodyType&& TaskBody, ETaskPriority Priority = ETaskPriority::Default)
	{
		using ResultType = std::invoke_result_t<TaskBodyType>;
		TSharedRef<Private::TTaskState<ResultType>, ESPMode::ThreadSafe> State =
			MakeShared<Private::TTaskState<ResultType>, ESPMode::ThreadSafe>(TUniqueFunction<ResultType()>(Forward<TaskBodyType>(TaskBody)));
		Private::LaunchOnWorker(State, Priority);
		return TTask<ResultType>(State);
	}
}
