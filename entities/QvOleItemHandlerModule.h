#pragma once
#include "graphics/gi/QvGiSelfGdiDrawable.h"
#include "runtime/QvRxModule.h"

// The module "QvOleItemHandler": while it runs, the class QvOleItemHandler makes this
// module's handlers. Its start puts its own creator in the class's place and holds the
// module that owns the class; its stop puts back the creator that was there before,
// unless another one has taken its place since.
class QvOleItemHandlerModule : public QvRxModule
{
public:
  void startModule() override;
  void stopModule() override;

  // The handler this module makes: it holds the module from its making to its end, so
  // the module outlives every handler.
  class Handler : public QvGiSelfGdiDrawable
  {
  public:
    Handler();
    ~Handler() override;
    Handler(const Handler&) = delete;
    Handler& operator=(const Handler&) = delete;

  private:
    QvRxModule* m_module;
  };

private:
  QvSmartPtr<QvRxClass> m_handlerClass;
  QvPseudoConstructor m_previousCreator = nullptr;
  QvRxModule* m_classModule = nullptr;
};

// The running module, null when it is not running.
QvOleItemHandlerModule* oleItemHandlerModule();
