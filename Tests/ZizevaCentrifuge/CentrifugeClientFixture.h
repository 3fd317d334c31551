// A client on a scripted socket: the test plays the server, frame by frame, and steps the core ticker.
#pragma once

#include "CoreMinimal.h"
#include "Centrifuge/CentrifugeClient.h"
#include "CentrifugeTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class FCentrifugeClientTest : public ::testing::Test
{
protected:
	virtual void SetUp() override;
	virtual void TearDown() override;

	/** Steps the core ticker (timers and the transmit flush) by Seconds. */
	void Tick(float Seconds = 0.0f);

	/** The socket the client made last. */
	CentrifugeTest::FFakeWebSocket& Socket();

	/** The commands sent since the last call, message by message flattened, and forgets them. */
	std::vector<CentrifugeTest::FSentCommand> TakeSent();

	/** The text forms of TakeSent. */
	std::vector<std::string> TakeSentTexts();

	/** The server sends one reply (text format of Reply) as its own message. */
	void Reply(const std::string& ReplyText);

	/** Connect, the socket opens, the connect command leaves; returns its id. */
	uint32 ConnectAndOpen();

	/** ConnectAndOpen and the server's connect reply with the given ConnectResult fields. */
	void ConnectFully(const std::string& ResultFields = "");

	/** The events of the client in order: "connected", "disconnected <code> <reason>", "error <type>: <message>", "unauthorized <reason>". */
	std::vector<std::string> Events;

	TSharedPtr<FCentrifugeClient> Client;
	TArray<TSharedPtr<CentrifugeTest::FFakeWebSocket>> Sockets;
	/** How many messages of the current socket TakeSent has read. */
	int32 SentRead = 0;
};
