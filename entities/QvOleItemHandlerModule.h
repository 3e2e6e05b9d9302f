#pragma once
#include "entities/QvOleCompoundDocument.h"
#include "entities/QvOleItemHandler.h"
#include "runtime/QvRxModule.h"

#include <optional>

// The module "QvOleItemHandler": while it runs, the class QvOleItemHandler makes this
// module's handlers. Its start puts its own creator in the class's place and holds the
// module that owns the class; its stop puts back the creator that was there before,
// unless another one has taken its place since.
class QvOleItemHandlerModule : public QvRxModule
{
public:
  void startModule() override;
  void stopModule() override;

  // The handler this module makes: it keeps the compound document and gives the device
  // the picture the embedded object keeps of itself (an old-style or enhanced metafile
  // or a device-independent bitmap) to draw into the frame's rectangle; without a
  // readable picture nothing is drawn, and the frame shows its outline. It holds the module from its
  // making to its end, so the module outlives every handler.
  class Handler : public QvOleItemHandlerBase
  {
  public:
    Handler();
    ~Handler() override;
    Handler(const Handler&) = delete;
    Handler& operator=(const Handler&) = delete;

    std::uint32_t storageSize() const override { return std::uint32_t(m_storage.size()); }
    void writeStorage(QvOleBlockWriter& out) const override { out.bytes(m_storage.data(), m_storage.size()); }
    void readStorage(std::uint32_t count, QvOleBlockReader& in) override;
    QvGiSelfPicture selfPicture() const override;
    // The source the document's link names; empty when it is not a link.
    QvString linkSourcePath() const override;
    QvString linkDisplayName() const override { return linkSourcePath(); }
    // The picture of the document, read once; None when it has none or is damaged.
    const QvOlePresentation& presentation() const;

  private:
    QvRxModule* m_module;
    std::vector<std::uint8_t> m_storage;
    mutable std::optional<QvOlePresentation> m_presentation;
  };

private:
  QvSmartPtr<QvRxClass> m_handlerClass;
  QvPseudoConstructor m_previousCreator = nullptr;
  QvRxModule* m_classModule = nullptr;
};

// The running module, null when it is not running.
QvOleItemHandlerModule* oleItemHandlerModule();
