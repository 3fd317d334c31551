/*
 * Defines the LogJson category that JSON value errors are logged under.
 */
#include "JsonGlobals.h"

DEFINE_LOG_CATEGORY(LogJson);
