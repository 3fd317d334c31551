// The stand-in's core and application style sets, made and registered on first use.
#pragma once

namespace UE::SlateStyleDefaults
{
	/** Makes and registers the "CoreStyle" and "EditorStyle" sets once. */
	void EnsureDefaultStyles();
}
