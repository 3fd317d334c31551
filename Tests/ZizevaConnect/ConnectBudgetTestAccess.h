// A test's hand on the service's budget (FConnectServiceBudget), for a test whose subject is a caller's own schedule and
// that holds the pace of the whole transport apart from it.
#pragma once

#include "Connect/ZizevaConnectServiceBudget.h"

struct FConnectServiceBudgetTestAccess
{
	/** Makes the bucket hold Tokens, full. */
	static void Widen(FConnectServiceBudget& Budget, double Tokens)
	{
		Budget.MostTokens = Tokens;
		Budget.Tokens = Tokens;
	}
};
