// Starts a Node peer from Tests/Peers, reads the JSON line it announces (its ports), and stops it by
// process id. Peers are real protocol servers on 127.0.0.1; each test owns the ones it starts.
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
		 * Starts `node Tests/Peers/<Script> <Args...>` and waits up to TimeoutSeconds for its announce line.
		 * Returns false (with Error set) when node cannot start, the peer exits, or it announces nothing.
		 */
		bool Start(const std::string& Script, const std::vector<std::string>& Args = {}, double TimeoutSeconds = 30.0);

		/** Sends SIGTERM, waits a short while, then SIGKILL. Safe to call twice. */
		void Stop();

		bool IsRunning() const { return Pid > 0; }
		int GetPid() const { return Pid; }

		/** The announce line as the peer printed it (a JSON object). */
		const std::string& GetAnnounce() const { return Announce; }

		/** An integer member of the announce line ("port" by default); -1 when absent. */
		int GetPort(const std::string& Name = "port") const;

		/** What went wrong in Start, plus whatever the peer wrote to stderr so far. */
		const std::string& GetError() const { return Error; }

		/** The folder that holds the peers (Tests/Peers of the source tree). */
		static std::string PeersDir();

	private:
		int Pid = -1;
		int StdoutFd = -1;
		std::string Announce;
		std::string Error;
		std::string StderrPath;
	};
}
