// The platform file layer. Here only its directory visitors, which IFileManager's iteration takes.
#pragma once

#include "CoreTypes.h"
#include "Templates/Function.h"

class CORE_API IPlatformFile
{
public:
	virtual ~IPlatformFile() = default;

	class FDirectoryVisitor
	{
	public:
		virtual ~FDirectoryVisitor() = default;

		/** Called for each entry; return false to stop. */
		virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) = 0;
	};

	using FDirectoryVisitorFunc = TFunctionRef<bool(const TCHAR*, bool)>;
};
