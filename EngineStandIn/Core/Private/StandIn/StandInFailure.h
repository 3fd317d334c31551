// The one path every failed check, ensure and Fatal log line takes: log, then the replaceable handler.
#pragma once

#include "StandIn/StandInAssert.h"

namespace StandIn
{
	/** Hands the failure to the installed handler (or the default one). Returns only for an ensure. */
	void ReportFailure(const FStandInFailure& Failure);
}
