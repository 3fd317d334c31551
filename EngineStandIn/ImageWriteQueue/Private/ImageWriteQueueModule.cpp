/*
 * Registers the ImageWriteQueue module with the engine's default module class.
 */
#include "ImagePixelData.h"
#include "Modules/ModuleManager.h"

IMPLEMENT_MODULE(FDefaultModuleImpl, ImageWriteQueue)
