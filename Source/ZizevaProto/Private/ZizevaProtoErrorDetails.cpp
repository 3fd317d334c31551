/*
 * Packs the service's error message into a Connect error detail and finds it again, one full name
 * deciding both the written type URL and the match.
 */
#include "ZizevaProtoErrorDetails.h"

#include "ZizevaProtoResult.h"
#include "zizeva/common/v1/ZizevaCommonV1Errors.h"

namespace ZizevaProtoErrorDetails
{
	FString TypeUrl()
	{
		return TEXT("type.googleapis.com/") + FZizevaCommonV1ErrorDetails::ProtoFullName();
	}

	bool IsTypeUrl(const FString& DetailTypeUrl)
	{
		int32 Slash = INDEX_NONE;
		// The chop starts one past the last slash, so "a/b/Name" gives "Name".
		const FString Name = DetailTypeUrl.FindLastChar(TEXT('/'), Slash) ? DetailTypeUrl.RightChop(Slash + 1) : DetailTypeUrl;
		return Name.Equals(FZizevaCommonV1ErrorDetails::ProtoFullName(), ESearchCase::IgnoreCase);
	}

	FZizevaConnectErrorDetail MakeDetail(const FZizevaCommonV1ErrorDetails& Details)
	{
		FZizevaConnectErrorDetail Detail;
		Detail.TypeUrl = TypeUrl();
		Details.ToProtoBytes(Detail.Value);
		return Detail;
	}

	bool Find(TArrayView<const FZizevaConnectErrorDetail> Details, FZizevaCommonV1ErrorDetails& OutDetails)
	{
		for (const FZizevaConnectErrorDetail& Detail : Details)
		{
			if (IsTypeUrl(Detail.TypeUrl) && FZizevaCommonV1ErrorDetails::FromProtoBytes(Detail.Value, OutDetails))
			{
				return true;
			}
		}
		// Clears whatever the caller passed in, also when Details is empty and the loop never ran.
		OutDetails.Reset();
		return false;
	}
}
