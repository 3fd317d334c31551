// A throw-away certificate authority and server certificate for wss:// tests, made with libcrypto.
#pragma once

#include <string>

namespace WebSocketsTest
{
	struct FTestCertificate
	{
		/** PEM files in a fresh temporary folder: the server's certificate (self-signed) and key. */
		std::string CertificatePath;
		std::string KeyPath;
		std::string Folder;

		/** A self-signed certificate for 127.0.0.1 and localhost, valid for a day. False on any failure. */
		bool Create();

		/** Removes the files and the folder. */
		void Remove();
	};
}
