// A source whose literals hold characters outside ASCII: the check names each one's line and column.
// Comments may hold them: … · — are fine here, /* and here → */ too.
#define LOCTEXT_NAMESPACE "Fixture"

static const TCHAR* Escaped = TEXT("Rendering clip {0}/{1}\u2026");
static const TCHAR* Straight = TEXT("Rendering clip {0}/{1}…");
static const FText Label = LOCTEXT("KeyHint", "↑↓ select · Enter open");
static const char32_t Arrow = U'→'; /* it's — a comment */ static const int32 Many = 1'000'000;
static const char* Raw = R"json({"name": "// not a comment ≈"})json";

#undef LOCTEXT_NAMESPACE
