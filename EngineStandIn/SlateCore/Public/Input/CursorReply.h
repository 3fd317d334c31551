// A widget's answer to "which cursor here?": a cursor shape, or unhandled (the parent decides).
#pragma once

#include "CoreMinimal.h"
#include "GenericPlatform/ICursor.h"

class FCursorReply
{
public:
	static FCursorReply Unhandled() { return FCursorReply(); }
	static FCursorReply Cursor(EMouseCursor::Type InCursor) { return FCursorReply(InCursor); }

	bool IsEventHandled() const { return bHandled; }
	EMouseCursor::Type GetCursorType() const { return MouseCursor; }

private:
	FCursorReply() = default;
	explicit FCursorReply(EMouseCursor::Type InCursor) : MouseCursor(InCursor), bHandled(true) {}

	EMouseCursor::Type MouseCursor = EMouseCursor::Default;
	bool bHandled = false;
};
