#include "import/dwf/DwfPackage.h"

#include "fileio/QvDrawingFileError.h"
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvError.h"
#include "runtime/QvResult.h"

#include <expat.h>
#include <unzip.h>
#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

std::string_view localName(const XML_Char* name)
{
  const std::string_view full(name);
  const std::size_t colon = full.rfind(':');
  return colon == std::string_view::npos ? full : full.substr(colon + 1);
}

const XML_Char* attribute(const XML_Char** attributes, std::string_view wanted)
{
  for (int i = 0; attributes[i]; i += 2)
    if (localName(attributes[i]) == wanted)
      return attributes[i + 1];
  return nullptr;
}

QvString attributeText(const XML_Char** attributes, std::string_view wanted)
{
  const XML_Char* value = attribute(attributes, wanted);
  return value ? QvString::fromUtf8(value) : QvString();
}

bool parseNumber(std::string_view text, double& value)
{
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  const auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && next != text.data();
}

// A resource element of a manifest section or a descriptor: a role and a reference.
void addResource(std::vector<DwfResource>& resources, const XML_Char** attributes)
{
  const XML_Char* role = attribute(attributes, "role");
  const XML_Char* href = attribute(attributes, "href");
  if (role && href)
    resources.push_back({QvString::fromUtf8(role), href});
}

bool isResourceElement(std::string_view name)
{
  return name.size() >= 8 && name.substr(name.size() - 8) == "Resource";
}

// The keys of the traditional zip encryption, started from the password and moved on
// by each plain byte.
class ZipKeys
{
public:
  void init(const std::string& password)
  {
    m_keys[0] = 305419896u;
    m_keys[1] = 591751049u;
    m_keys[2] = 878082192u;
    for (const char c : password)
      update(std::uint8_t(c));
  }
  std::uint8_t decrypt(std::uint8_t c)
  {
    const std::uint32_t temp = (m_keys[2] & 0xFFFF) | 2;
    const auto plain = std::uint8_t(c ^ ((temp * (temp ^ 1)) >> 8));
    update(plain);
    return plain;
  }

private:
  void update(std::uint8_t c)
  {
    const z_crc_t* table = get_crc_table();
    m_keys[0] = std::uint32_t(table[(m_keys[0] ^ c) & 0xFF] ^ (m_keys[0] >> 8));
    m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813u + 1;
    m_keys[2] = std::uint32_t(table[(m_keys[2] ^ (m_keys[1] >> 24)) & 0xFF] ^ (m_keys[2] >> 8));
  }

  std::uint32_t m_keys[3] = {};
};

struct ManifestParse
{
  std::vector<DwfSection> sections;
  bool inSection = false;
};

struct DescriptorParse
{
  DwfSectionDescriptor descriptor;
};

// A part that does not parse goes to fail with the line where the parser stopped.
void parseXml(const std::string& text, void* state, XML_StartElementHandler start, XML_EndElementHandler end,
              const std::function<void(int line)>& fail)
{
  XML_Parser parser = XML_ParserCreate(nullptr);
  if (!parser)
    throw QvError(eOutOfMemory);
  XML_SetUserData(parser, state);
  XML_SetElementHandler(parser, start, end);
  const bool parsed = XML_Parse(parser, text.data(), int(text.size()), 1) == XML_STATUS_OK;
  const int line = int(XML_GetCurrentLineNumber(parser));
  XML_ParserFree(parser);
  if (!parsed)
    fail(line);
}

QvString entryText(int message, const std::string& entry)
{
  return errorMessageServices().messageText(message, QvString::fromUtf8(entry).text());
}

} // namespace

DwfTemporaryFile::DwfTemporaryFile()
{
  std::error_code error;
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error)
    folder = "/tmp";
  std::string pattern = (folder / "quovel-w2d-XXXXXX").string();
  // mkstemp creates the file exclusively with owner-only access.
  m_handle = mkstemp(pattern.data());
  if (m_handle < 0)
    throw QvError_FileException(eCantOpenFile, QvString::fromUtf8(pattern));
  m_path = pattern;
}

DwfTemporaryFile::~DwfTemporaryFile()
{
  finish();
  ::unlink(m_path.c_str());
}

void DwfTemporaryFile::write(const void* data, std::size_t size)
{
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(m_handle, bytes, size);
    if (written <= 0)
      throw QvError_FileException(eFileInternalError, QvString::fromUtf8(m_path));
    bytes += written;
    size -= std::size_t(written);
  }
}

void DwfTemporaryFile::finish()
{
  if (m_handle >= 0)
    ::close(m_handle);
  m_handle = -1;
}

DwfPackage::DwfPackage(const QvString& path, const std::string& password)
    : m_path(path)
    , m_password(password)
{
  // The archive's directory is found from its end; the header before it only shifts
  // every offset, which the unzipper allows for.
  m_zip = unzOpen64(path.toUtf8().c_str());
  if (!m_zip) {
    // The directory ends the archive: a cut or damaged end loses it.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path.toUtf8(), error);
    fail(dwgDamageReason(errorMessageServices().messageText(kDwfDirectoryDamagedMessage), error ? 0 : size));
  }
}

DwfPackage::~DwfPackage()
{
  if (m_zip)
    unzClose(static_cast<unzFile>(m_zip));
}

void DwfPackage::fail(const QvString& reason) const
{
  throw QvError_FileException(eFileInternalError, m_path + QvString(u": ") + reason);
}

template <class Sink> void DwfPackage::unpackEntry(const std::string& name, std::uint64_t cap, Sink&& sink)
{
  const auto zip = static_cast<unzFile>(m_zip);
  if (unzLocateFile(zip, name.c_str(), 1) != UNZ_OK)
    fail(entryText(kDwfEntryMissingMessage, name));
  // Damage is named by the entry, and by the byte where its data starts once known.
  std::uint64_t dataAt = 0;
  const auto damaged = [&] {
    const QvString reason = entryText(kDwfEntryDamagedMessage, name);
    fail(dataAt != 0 ? dwgDamageReason(reason, dataAt) : reason);
  };
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    damaged();
  const bool deflated = info.compression_method == Z_DEFLATED;
  if (info.uncompressed_size > cap || (!deflated && info.compression_method != 0))
    damaged();
  // The entry's bytes are taken as stored and decrypted and inflated here: the
  // unzipper may be built without decryption.
  int method = 0;
  int level = 0;
  if (unzOpenCurrentFile2(zip, &method, &level, 1) != UNZ_OK)
    damaged();
  dataAt = unzGetCurrentFileZStreamPos64(zip);
  z_stream inflater{};
  struct Closer
  {
    unzFile zip;
    z_stream& inflater;
    bool inflating = false;
    ~Closer()
    {
      if (inflating)
        inflateEnd(&inflater);
      unzCloseCurrentFile(zip);
    }
  } closer{zip, inflater};
  ZipKeys keys;
  const bool encrypted = (info.flag & 1) != 0;
  const auto readRaw = [&](std::uint8_t* block, unsigned size) {
    const int read = unzReadCurrentFile(zip, block, size);
    if (read < 0)
      damaged();
    if (encrypted)
      for (int i = 0; i < read; ++i)
        block[i] = keys.decrypt(block[i]);
    return unsigned(read);
  };
  if (encrypted) {
    keys.init(m_password);
    std::uint8_t header[12];
    if (readRaw(header, sizeof header) != sizeof header)
      damaged();
    // The header's last byte repeats the high byte of the checksum (of the time when
    // the sizes follow the data): another one means a wrong password.
    const std::uint8_t check = (info.flag & 8) != 0 ? std::uint8_t(info.dosDate >> 8) : std::uint8_t(info.crc >> 24);
    if (header[11] != check)
      throw QvError_WithDetail(ePasswordRequired, m_path + QvString(u": ") + QvString::fromUtf8(name));
  }
  if (deflated) {
    if (inflateInit2(&inflater, -MAX_WBITS) != Z_OK)
      throw QvError(eOutOfMemory);
    closer.inflating = true;
  }

  // No more than the declared size is taken, and the checksum must match: a stream
  // that expands beyond what it claims stops at once.
  std::uint64_t total = 0;
  uLong crc = crc32(0, nullptr, 0);
  const auto emit = [&](const std::uint8_t* data, std::size_t size) {
    total += size;
    if (total > info.uncompressed_size)
      damaged();
    crc = crc32(crc, data, uInt(size));
    sink(reinterpret_cast<const char*>(data), size);
  };
  std::uint8_t input[4096];
  std::uint8_t output[16384];
  bool ended = !deflated;
  for (unsigned read = readRaw(input, sizeof input); read > 0; read = readRaw(input, sizeof input)) {
    if (!deflated) {
      emit(input, read);
      continue;
    }
    if (ended)
      damaged();
    inflater.next_in = input;
    inflater.avail_in = read;
    do {
      inflater.next_out = output;
      inflater.avail_out = sizeof output;
      const int result = inflate(&inflater, Z_NO_FLUSH);
      if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
        damaged();
      emit(output, sizeof output - inflater.avail_out);
      if (result == Z_STREAM_END) {
        ended = true;
        break;
      }
      if (result == Z_BUF_ERROR && inflater.avail_in == 0)
        break;
    } while (inflater.avail_in > 0 || inflater.avail_out == 0);
  }
  if (!ended || total != info.uncompressed_size || crc != info.crc)
    damaged();
}

QvString DwfPackage::xmlFailure(const std::string& entry, int line)
{
  return errorMessageServices().messageText(kDwfEntryNotXmlMessage, QvString::fromUtf8(entry).text(), line);
}

void DwfPackage::copyEntry(const std::string& name, DwfTemporaryFile& target)
{
  unpackEntry(name, kMaxStreamSize, [&](const char* data, std::size_t size) { target.write(data, size); });
  target.finish();
}

std::string DwfPackage::readEntry(const std::string& name, std::uint64_t cap)
{
  std::string text;
  unpackEntry(name, cap, [&](const char* data, std::size_t size) { text.append(data, size); });
  return text;
}

std::vector<DwfSection> DwfPackage::readManifest()
{
  const std::string text = readEntry("manifest.xml", kMaxXmlSize);
  ManifestParse state;
  parseXml(
      text, &state,
      [](void* data, const XML_Char* name, const XML_Char** attributes) {
        auto& parse = *static_cast<ManifestParse*>(data);
        const std::string_view local = localName(name);
        if (local == "Section") {
          parse.sections.push_back({attributeText(attributes, "type"),
                                    attributeText(attributes, "name"),
                                    attributeText(attributes, "title"),
                                    {}});
          parse.inSection = true;
        } else if (parse.inSection && isResourceElement(local)) {
          addResource(parse.sections.back().resources, attributes);
        }
      },
      [](void* data, const XML_Char* name) {
        if (localName(name) == "Section")
          static_cast<ManifestParse*>(data)->inSection = false;
      },
      [&](int line) { fail(xmlFailure("manifest.xml", line)); });
  return state.sections;
}

DwfSectionDescriptor DwfPackage::readDescriptor(const DwfSection& section)
{
  DescriptorParse state;
  for (const DwfResource& resource : section.resources) {
    if (resource.role != u"descriptor")
      continue;
    const std::string text = readEntry(resource.href, kMaxXmlSize);
    parseXml(
        text, &state,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
          DwfSectionDescriptor& descriptor = static_cast<DescriptorParse*>(data)->descriptor;
          const std::string_view local = localName(name);
          if (local == "Paper") {
            DwfPaper& paper = descriptor.paper;
            if (const XML_Char* units = attribute(attributes, "units"))
              paper.millimetres = std::string_view(units) != "in";
            double value = 0.0;
            if (const XML_Char* width = attribute(attributes, "width"); width && parseNumber(width, value))
              paper.width = value;
            if (const XML_Char* height = attribute(attributes, "height"); height && parseNumber(height, value))
              paper.height = value;
            // "r g b", each 0 to 255.
            if (const XML_Char* color = attribute(attributes, "color")) {
              std::string_view rest(color);
              std::uint32_t packed = 0;
              for (int i = 0; i < 3; ++i) {
                while (!rest.empty() && (rest.front() == ' ' || rest.front() == ','))
                  rest.remove_prefix(1);
                unsigned channel = 0;
                const auto [next, error] = std::from_chars(rest.data(), rest.data() + rest.size(), channel);
                if (error != std::errc() || channel > 255)
                  return;
                packed = packed << 8 | channel;
                rest.remove_prefix(std::size_t(next - rest.data()));
              }
              paper.color = packed;
            }
          } else if (local == "Property") {
            descriptor.properties.push_back({attributeText(attributes, "name"), attributeText(attributes, "value"),
                                             attributeText(attributes, "category")});
          } else if (isResourceElement(local)) {
            addResource(descriptor.resources, attributes);
          }
        },
        nullptr, [&](int line) { fail(xmlFailure(resource.href, line)); });
    break;
  }
  return state.descriptor;
}

std::vector<DwfResource> DwfPackage::resourcesOf(const DwfSection& section, const DwfSectionDescriptor& descriptor,
                                                 const QvString& role) const
{
  std::vector<DwfResource> found;
  for (const auto* list : {&section.resources, &descriptor.resources})
    for (const DwfResource& resource : *list)
      if (resource.role == role &&
          std::none_of(found.begin(), found.end(), [&](const DwfResource& each) { return each.href == resource.href; }))
        found.push_back(resource);
  return found;
}
