#include "WebSocketsTestCert.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace WebSocketsTest
{
	namespace
	{
		bool AddExtension(X509* Cert, int Nid, const char* Value)
		{
			X509V3_CTX Context;
			X509V3_set_ctx_nodb(&Context);
			X509V3_set_ctx(&Context, Cert, Cert, nullptr, nullptr, 0);
			X509_EXTENSION* Extension = X509V3_EXT_conf_nid(nullptr, &Context, Nid, Value);
			if (!Extension)
			{
				return false;
			}
			const bool bAdded = X509_add_ext(Cert, Extension, -1) == 1;
			X509_EXTENSION_free(Extension);
			return bAdded;
		}
	}

	bool FTestCertificate::Create()
	{
		char Template[] = "/tmp/zizeva-wss-XXXXXX";
		if (!mkdtemp(Template))
		{
			return false;
		}
		Folder = Template;
		CertificatePath = Folder + "/cert.pem";
		KeyPath = Folder + "/key.pem";

		EVP_PKEY* Key = EVP_EC_gen("P-256");
		X509* Cert = X509_new();
		bool bOk = Key && Cert;
		if (bOk)
		{
			X509_set_version(Cert, 2);
			ASN1_INTEGER_set(X509_get_serialNumber(Cert), 1);
			X509_gmtime_adj(X509_getm_notBefore(Cert), -60);
			X509_gmtime_adj(X509_getm_notAfter(Cert), 24 * 3600);
			X509_set_pubkey(Cert, Key);
			X509_NAME* Name = X509_get_subject_name(Cert);
			X509_NAME_add_entry_by_txt(Name, "CN", MBSTRING_ASC, (const unsigned char*)"localhost", -1, -1, 0);
			X509_set_issuer_name(Cert, Name);
			bOk = AddExtension(Cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost")
				&& AddExtension(Cert, NID_basic_constraints, "critical,CA:TRUE")
				&& X509_sign(Cert, Key, EVP_sha256()) > 0;
		}
		if (bOk)
		{
			FILE* CertFile = std::fopen(CertificatePath.c_str(), "w");
			FILE* KeyFile = std::fopen(KeyPath.c_str(), "w");
			bOk = CertFile && KeyFile && PEM_write_X509(CertFile, Cert) == 1
				&& PEM_write_PrivateKey(KeyFile, Key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
			if (CertFile)
			{
				std::fclose(CertFile);
			}
			if (KeyFile)
			{
				std::fclose(KeyFile);
			}
		}
		X509_free(Cert);
		EVP_PKEY_free(Key);
		return bOk;
	}

	void FTestCertificate::Remove()
	{
		if (Folder.empty())
		{
			return;
		}
		unlink(CertificatePath.c_str());
		unlink(KeyPath.c_str());
		rmdir(Folder.c_str());
		Folder.clear();
	}
}
