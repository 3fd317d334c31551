// How densely Sequencer lays out its outliner and track area, as handed to the parts that size rows.
#pragma once

#include "CoreMinimal.h"

namespace UE::Sequencer
{
	enum class EViewDensity
	{
		/** Inner items more condensed than the outer ones. */
		Variable,
		/** Uniform, compact rows. */
		Compact,
		/** Uniform, taller rows with more information. */
		Relaxed,
	};

	struct FViewDensityInfo
	{
		FViewDensityInfo() = default;
		FViewDensityInfo(EViewDensity InViewDensity)
			: Density(InViewDensity)
		{
		}

		EViewDensity Density = EViewDensity::Variable;
		/** A height every row takes, when the density has one. */
		TOptional<float> UniformHeight;
	};
}
