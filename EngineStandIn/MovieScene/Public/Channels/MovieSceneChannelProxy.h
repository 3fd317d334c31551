// FMovieSceneChannelProxy: the channels a section exposes to editing code, by channel type and in the
// section's order. The stand-in's sections expose double channels.
#pragma once

#include "CoreMinimal.h"
#include "Channels/MovieSceneDoubleChannel.h"

#include <type_traits>

struct MOVIESCENE_API FMovieSceneChannelProxy
{
	FMovieSceneChannelProxy() = default;
	explicit FMovieSceneChannelProxy(TArray<FMovieSceneDoubleChannel*> InDoubleChannels)
		: DoubleChannels(MoveTemp(InDoubleChannels))
	{
	}

	/** The section's channels of that type, in the section's order. */
	template <typename ChannelType>
	TArrayView<ChannelType* const> GetChannels() const
	{
		static_assert(std::is_same_v<ChannelType, FMovieSceneDoubleChannel>, "the stand-in's sections expose double channels only");
		return DoubleChannels;
	}

private:
	TArray<FMovieSceneDoubleChannel*> DoubleChannels;
};
