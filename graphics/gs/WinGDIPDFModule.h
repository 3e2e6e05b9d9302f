#pragma once
#include "graphics/gs/QvGsModule.h"

// The module of the PDF output device, whose devices draw through the GDI stand-in.
// It registers nothing yet.
class WinGDIPDFModule : public QvGsModule
{
public:
  void startModule() override {}
  void stopModule() override {}
};
