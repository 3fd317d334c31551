// One seed's run of the editor's fault search: the editor module in this process, signed in, following a linked
// sequence in Sequencer over a small level, against a dev service with its Centrifuge peer; the dev service's clock and
// the editor's are one virtual clock that the run moves, so that what the service holds, its spells and the editor's
// deadlines, waits and heartbeats meet as the plan says, however fast the machine, and a seed's hundred seconds pass in
// a few. The run carries the plan out, closes the editor (the engine's exit, as the editor closes), lets the service
// finish what it holds, and keeps what it needs for the invariants.
#pragma once

#include "CoreMinimal.h"
#include "FaultSearch/ZizevaEditorFaultPlan.h"
#include "FaultSearch/ZizevaEditorFaultRecord.h"

namespace ZizevaEditorFaultSearch
{
	/** Runs the plan in this process (once: the engine exits at its end); what it kept, and the service's record. */
	void RunPlan(const FPlan& Plan, FRunRecord& OutRun, FServiceRecord& OutService);
}
