// Starts a Node peer from Tests/Peers, reads the JSON line it announces (its ports), and stops it by
// process id. Peers are real protocol servers on 127.0.0.1; each test owns the ones it starts.
//
// A peer that a whole suite shares is started in SetUpTestSuite without asserting there: a failure recorded in
// SetUpTestSuite makes GoogleTest report the suite's tests as skipped, not failed. Each test asserts instead, in
// its SetUp, with the peer's own account of what went wrong:
//
//     ASSERT_TRUE(Peer->IsRunning()) << Peer->GetError();
#pragma once

#include <string>
#include <vector>

namespace ZizevaTest
{
	class FNodePeer
	{
	public:
		FNodePeer() = default;
		~FNodePeer();
		FNodePeer(const FNodePeer&) = delete;
		FNodePeer& operator=(const FNodePeer&) = delete;

		/**
		 * Starts `<node> Tests/Peers/<Script> <Args...>` and waits up to TimeoutSeconds for its announce line.
		 * Returns false (with Error set) when node cannot start, the peer exits, or it announces nothing.
		 */
		bool Start(const std::string& Script, const std::vector<std::string>& Args = {}, double TimeoutSeconds = 30.0);

		/** Sends SIGTERM, waits a short while, then SIGKILL. Safe to call twice. */
		void Stop();

		/**
		 * Whether the peer is up: started, and not ended since. A peer found ended is reaped here, and Error then
		 * says how it ended and what it wrote to standard error.
		 */
		bool IsRunning();
		int GetPid() const { return Pid; }

		/** The announce line as the peer printed it (a JSON object). */
		const std::string& GetAnnounce() const { return Announce; }

		/** An integer member of the announce line ("port" by default); -1 when absent. */
		int GetPort(const std::string& Name = "port") const;

		/**
		 * What went wrong: the peer's command line, how it ended (or that it announced nothing in time) and the
		 * first lines it wrote to standard error.
		 */
		const std::string& GetError() const { return Error; }

		/** The folder that holds the peers (Tests/Peers of the source tree). */
		static std::string PeersDir();

		/** The Node that runs the peers: the one the build found for them (scripts/peer-node.sh), else "node". */
		static std::string NodeCommand();

	private:
		/** Records Why with the command line and the start of the peer's standard error. */
		void RecordFailure(const std::string& Why);

		int Pid = -1;
		int StdoutFd = -1;
		std::string Announce;
		std::string Error;
		std::string StderrPath;
		std::string CommandLine;
		std::string ScriptName;
	};
}
