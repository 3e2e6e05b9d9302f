#pragma once
#include "fileio/dwg/QvDwgFileLoader.h"
#include "fileio/dwg/QvDwgPagedContainer.h"

#include <cstdint>
#include <memory>
#include <vector>

// The loader of 2004-format drawings: the paged container's named sections in place of
// the locators. The header variables, the classes, the objects' data and the object map
// (whose addresses are offsets into the objects' data) are read at the attach, then the
// template and the drawing's properties; objects are read from the objects' data as the R13 to R2000 loader reads
// them from the file. A drawing whose data is encrypted throws ePasswordRequired; the
// record of a security section is kept (QvDbDatabase::securityRecord).
class QvDwgR18FileLoader : public QvDwgFileLoader
{
  QV_DECLARE_MEMBERS(QvDwgR18FileLoader);

  // The container, once the attach has opened it.
  const QvDwgPagedContainer* container() const { return m_container.get(); }
  std::vector<std::uint8_t> vbaProjectSection() override;

protected:
  void readFileStructure() override;
  std::vector<std::uint8_t> readObjectRecord(std::uint64_t offset) override;
  std::span<const std::uint8_t> recordArea() override;
  // Records lie in the objects' section, whose address is named.
  std::uint64_t recordFileAddress(std::uint64_t offset) const override;
  // The file version this loader reads.
  virtual int formatVersion() const;
  // Whether the container reads damaged data pages (a recovering load), and what it
  // noted of them after each section it read.
  virtual bool readsDamagedPages() const { return false; }
  virtual void noteDamagedPages(const std::vector<QvDwgPagedContainer::DamagedPage>&) {}
  const std::vector<std::uint8_t>& objectsData() const { return m_objects; }

private:
  // The section of the name, read through the container.
  std::vector<std::uint8_t> readSection(const char* name, bool optional = false);
  // The drawing's properties of the summary section into the database; a section that
  // does not read is a warning with its code and leaves them empty.
  void readSummaryInfo(const QvDwgPagedContainer& paged);

  std::unique_ptr<QvDwgPagedContainer> m_container;
  std::vector<std::uint8_t> m_objects;
};
