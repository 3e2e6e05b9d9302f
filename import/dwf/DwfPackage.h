#pragma once
#include "runtime/QvString.h"

#include <cstdint>
#include <string>
#include <vector>

// The package reader: a 12-byte "(DWF Vnn.nn)" header followed by a zip archive whose
// manifest lists the sections, each with its resources and its descriptor. Entries are
// read through minizip (encrypted ones with the package password), XML through expat.

struct DwfResource
{
  QvString role;
  std::string href;
};

struct DwfProperty
{
  QvString name;
  QvString value;
  QvString category;
};

// A sheet's paper; a descriptor without one gives the defaults (the single-precision
// values of 215.9 by 279.4 millimetres, white).
struct DwfPaper
{
  double width = double(215.9f);
  double height = double(279.4f);
  std::uint32_t color = 0xFFFFFF;
  bool millimetres = true;
};

struct DwfSection
{
  QvString type;
  QvString name;
  QvString title;
  std::vector<DwfResource> resources;
};

struct DwfSectionDescriptor
{
  DwfPaper paper;
  std::vector<DwfProperty> properties;
  std::vector<DwfResource> resources;
};

// A file in the system's temporary folder made for this object alone (created
// exclusively, readable by its owner only) and removed when the object goes.
class DwfTemporaryFile
{
public:
  DwfTemporaryFile();
  ~DwfTemporaryFile();
  DwfTemporaryFile(const DwfTemporaryFile&) = delete;
  DwfTemporaryFile& operator=(const DwfTemporaryFile&) = delete;

  const std::string& path() const { return m_path; }
  void write(const void* data, std::size_t size);
  // Closes the handle; the file stays until the object goes.
  void finish();

private:
  std::string m_path;
  int m_handle = -1;
};

class DwfPackage
{
public:
  // The most a resource stream and an XML part may hold once unpacked.
  static constexpr std::uint64_t kMaxStreamSize = std::uint64_t(512) << 20;
  static constexpr std::uint64_t kMaxXmlSize = std::uint64_t(16) << 20;

  // Opens the archive behind the header; a file that holds none throws the file error.
  DwfPackage(const QvString& path, const std::string& password);
  ~DwfPackage();
  DwfPackage(const DwfPackage&) = delete;
  DwfPackage& operator=(const DwfPackage&) = delete;

  // The manifest's sections in their order.
  std::vector<DwfSection> readManifest();
  // The section's descriptor (its resource of role "descriptor"); the defaults when it
  // has none.
  DwfSectionDescriptor readDescriptor(const DwfSection& section);
  // The section's resources of the role, from its manifest entry and its descriptor,
  // each once, in that order.
  std::vector<DwfResource> resourcesOf(const DwfSection& section, const DwfSectionDescriptor& descriptor,
                                       const QvString& role) const;
  // Unpacks an entry into the file: at most its declared size and the cap, checked
  // against its checksum. A wrong password throws ePasswordRequired, a damaged or
  // oversized entry the file error.
  void copyEntry(const std::string& name, DwfTemporaryFile& target);
  std::string readEntry(const std::string& name, std::uint64_t cap);

private:
  template <class Sink> void unpackEntry(const std::string& name, std::uint64_t cap, Sink&& sink);
  // The file error naming the package and what is wrong with it: "<path>: <reason>".
  [[noreturn]] void fail(const QvString& reason) const;
  // The reason of an XML part that does not parse, with the line where it stops.
  static QvString xmlFailure(const std::string& entry, int line);

  QvString m_path;
  std::string m_password;
  void* m_zip = nullptr;
};
