#pragma once
#include "runtime/QvRxModule.h"

// The module of the OLE item handler, which draws OLE frames. It registers nothing
// yet: the handler comes with the OLE frame entity.
class QvOleItemHandlerModule : public QvRxModule
{
public:
  void startModule() override {}
  void stopModule() override {}
};
