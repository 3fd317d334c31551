// Windows code that leans on macros the engine's Windows wrapper undoes after <windows.h>: function names without
// their W form (or, for CaptureStackBackTrace, its Rtl form), the old names of GetTickCount and of a memory query,
// TRUE outside a region of Windows platform types and after one (whatever defined it before the region), an
// Interlocked name in place of the engine's atomics, and one of the Windows type names that a region makes macros
// taken for a name of the code's own there. Each line marked refused fails there.
#include "CoreMinimal.h"

#if PLATFORM_WINDOWS
#include "Windows/WindowsHWrapper.h"

int32 RemoveForTheCheck(const TCHAR* Path)
{
	return DeleteFile(Path) ? 1 : 0; // refused: DeleteFileW is the name
}

uint32 TemporaryNameForTheCheck(const TCHAR* Folder, TCHAR* OutName)
{
	return GetTempFileName(Folder, TEXT("zz"), 0, OutName); // refused: GetTempFileNameW is the name
}

const TCHAR* CommandLineForTheCheck()
{
	return GetCommandLine(); // refused: GetCommandLineW is the name
}

// The other names the wrapper undoes that Windows defines as the W form of a function.
const void* const NamedForTheCheck[] = {
	reinterpret_cast<const void*>(&CreateDesktop), // refused: CreateDesktopW
	reinterpret_cast<const void*>(&CreateFont), // refused: CreateFontW
	reinterpret_cast<const void*>(&FindWindow), // refused: FindWindowW
	reinterpret_cast<const void*>(&GetClassInfo), // refused: GetClassInfoW
	reinterpret_cast<const void*>(&GetClassName), // refused: GetClassNameW
	reinterpret_cast<const void*>(&GetMessage), // refused: GetMessageW
	reinterpret_cast<const void*>(&GetProp), // refused: GetPropW
	reinterpret_cast<const void*>(&PostMessage), // refused: PostMessageW
	reinterpret_cast<const void*>(&ReportEvent), // refused: ReportEventW
	reinterpret_cast<const void*>(&SetProp), // refused: SetPropW
	reinterpret_cast<const void*>(&UpdateResource), // refused: UpdateResourceW
};

uint32 FramesForTheCheck(void** OutFrames)
{
	return CaptureStackBackTrace(0, 4, OutFrames, nullptr); // refused: RtlCaptureStackBackTrace is the name
}

uint32 TicksForTheCheck()
{
	return static_cast<uint32>(GetCurrentTime()); // refused: GetTickCount is the name
}

uint32 FreeSpaceForTheCheck()
{
	return static_cast<uint32>(GetFreeSpace(0)); // refused: no such function
}

int32 AnswerForTheCheck()
{
	return TRUE; // refused: the wrapper restores TRUE to what it was before
}

#include "Windows/AllowWindowsPlatformTypes.h"
#include "Windows/HideWindowsPlatformTypes.h"

int32 LaterAnswerForTheCheck()
{
	return FALSE; // refused: the end of a region undefines FALSE
}

int32 CountForTheCheck(volatile long* Counter)
{
	return static_cast<int32>(InterlockedIncrement(Counter)); // refused: the engine's atomics have this name
}

// Truth values of its own, as a C library's header may define them, before a region.
#define TRUE 1
#define FALSE 0
#include "Windows/AllowWindowsPlatformTypes.h"
enum class ENumberKindForTheCheck { Whole, FLOAT }; // refused: FLOAT names the Windows type within a region
#include "Windows/HideWindowsPlatformTypes.h"

int32 AnswerAfterARegionForTheCheck()
{
	return TRUE; // refused: the end of a region undefines TRUE, whatever defined it before
}
#endif
