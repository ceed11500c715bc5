// Fennick.exe's resources as built: both dialog templates control by control
// (kind, id, text, rectangle, styles, in order), the icon's two images and the
// version resource, read from the executable itself.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "app/win/resource.h"
#include "fennick_version.h"
#include "tests/win/fennick_process.h"

namespace {

// ---- Reading a DLGTEMPLATEEX ----------------------------------------------

// A name-or-ordinal field of a template: a string, or 0xFFFF and a number.
struct CNameOrId {
  // An empty field leaves both members at their defaults: no name and an id of -1. The template
  // test relies on that pair to tell that a dialog has no menu and no class of its own.
  std::wstring name;
  int id = -1;  // the ordinal, or -1 when it is a string
};

// One control as ReadItem decodes it. The members do not follow the order of the bytes, where the
// extended style comes before the style, so the struct cannot be filled by one copy.
struct CItem {
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;
  DWORD id;
  CNameOrId kind;
  CNameOrId text;
};

struct CTemplate {
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;
  CNameOrId menu;
  CNameOrId windowClass;
  std::wstring caption;
  // Stays 0, with an empty typeface, when the style lacks DS_SETFONT.
  WORD pointSize = 0;
  std::wstring typeface;
  std::vector<CItem> items;
};

// A cursor over bytes it does not own, which must outlive it. Reads never fail on the spot: past
// the end they give zeros while the position keeps growing, so a caller can decode a whole
// structure and ask Overran once at the end.
class CReader {
 public:
  CReader(const BYTE* data, DWORD size) : m_data(data), m_size(size) {}
  template <class T>
  T Read() {
    T value{};
    if (m_at + sizeof(T) <= m_size) {
      std::memcpy(&value, m_data + m_at, sizeof(T));
    }
    // Moves on even when nothing was copied; that is how Overran later knows of a short read.
    m_at += sizeof(T);
    return value;
  }
  std::wstring ReadString() {
    std::wstring text;
    // A string with no terminator also ends here, because a read past the end gives zero.
    for (WORD c = Read<WORD>(); c != 0 && m_at <= m_size; c = Read<WORD>()) {
      text += static_cast<wchar_t>(c);
    }
    return text;
  }
  CNameOrId ReadNameOrId() {
    CNameOrId field;
    const WORD first = Read<WORD>();
    // The marker word is followed by the ordinal, so such a field takes four bytes; an empty field
    // takes only its single zero word.
    if (first == 0xFFFF) {
      field.id = Read<WORD>();
    } else if (first != 0) {
      // The word just read was already the first character. For "OK" the first read takes the O,
      // the step back returns to it, and ReadString then takes O, K and the terminator.
      m_at -= sizeof(WORD);
      field.name = ReadString();
    }
    return field;
  }
  // Rounds up to a multiple of four counted from the start of the data: 14 becomes 16, while 16
  // stays 16.
  void AlignToDword() { m_at = (m_at + 3) & ~static_cast<DWORD>(3); }
  void Skip(DWORD bytes) { m_at += bytes; }
  // Standing exactly at the end is fine, since the last field may finish there.
  bool Overran() const { return m_at > m_size; }

 private:
  const BYTE* m_data;
  DWORD m_size;
  DWORD m_at = 0;
};

// Loads the program once, on the first call, and maps it as data so that none of its code runs.
// The module is never freed, which keeps the pointers handed out by FindData valid for the rest of
// the run. A failed load is remembered too, as null.
HMODULE ProgramAsData() {
  static HMODULE module = ::LoadLibraryExA((ExecutableFolder() + "\\Fennick.exe").c_str(), nullptr,
                                           LOAD_LIBRARY_AS_DATAFILE);
  return module;
}

// Looks up a resource by numeric type and id. The bytes belong to the module, so callers must not
// free them, and data and size are left untouched when the resource is not found.
bool FindData(LPCSTR type, int id, const BYTE*& data, DWORD& size) {
  HMODULE module = ProgramAsData();
  HRSRC found = module ? ::FindResourceA(module, MAKEINTRESOURCEA(id), type) : nullptr;
  if (found == nullptr) {
    return false;
  }
  data = static_cast<const BYTE*>(::LockResource(::LoadResource(module, found)));
  size = ::SizeofResource(module, found);
  return data != nullptr;
}

// Decodes one control and leaves the cursor just behind its creation data. Fields that are not
// kept must still be read, or the later ones would shift.
CItem ReadItem(CReader& in) {
  // The strings of the header or of the previous control can end on any even offset, but a control
  // starts on a multiple of four.
  in.AlignToDword();
  CItem item{};
  in.Read<DWORD>();  // help id
  item.exStyle = in.Read<DWORD>();
  item.style = in.Read<DWORD>();
  item.x = in.Read<short>();
  item.y = in.Read<short>();
  item.cx = in.Read<short>();
  item.cy = in.Read<short>();
  item.id = in.Read<DWORD>();
  item.kind = in.ReadNameOrId();
  item.text = in.ReadNameOrId();
  // The length word is consumed before the skip is applied, so a length of 0 moves the cursor by
  // those two bytes alone.
  in.Skip(in.Read<WORD>());  // creation data
  return item;
}

// Returns false when the dialog is not found, is not in the extended format or is cut short. In
// the last case the dialog is already partly filled with zeros, so its contents count only after a
// true result.
bool ReadTemplate(int id, CTemplate& dialog) {
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (!FindData(MAKEINTRESOURCEA(5) /* RT_DIALOG */, id, data, size)) {
    return false;
  }
  CReader in(data, size);
  if (in.Read<WORD>() != 1 || in.Read<WORD>() != 0xFFFF) {
    return false;  // not an extended template
  }
  in.Read<DWORD>();  // help id
  dialog.exStyle = in.Read<DWORD>();
  dialog.style = in.Read<DWORD>();
  const WORD count = in.Read<WORD>();
  dialog.x = in.Read<short>();
  dialog.y = in.Read<short>();
  dialog.cx = in.Read<short>();
  dialog.cy = in.Read<short>();
  dialog.menu = in.ReadNameOrId();
  dialog.windowClass = in.ReadNameOrId();
  dialog.caption = in.ReadString();
  // The font fields exist only with this style bit. Reading them without it would eat the start of
  // the first control.
  if (dialog.style & DS_SETFONT) {
    dialog.pointSize = in.Read<WORD>();
    in.Read<WORD>();  // weight
    in.Read<BYTE>();  // italic
    in.Read<BYTE>();  // character set
    dialog.typeface = in.ReadString();
  }
  for (WORD i = 0; i < count; ++i) {
    dialog.items.push_back(ReadItem(in));
  }
  // This one check covers the header and all the controls, as no read before it reports a
  // shortage.
  return !in.Overran();
}

std::string UpperCase(std::string text) {
  for (char& c : text) {
    // toupper is undefined for negative values other than EOF, which a plain char above 127 can
    // be.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

// The predefined control classes, by their template ordinals or by name.
// Class names are case-insensitive; windres stores them upper case.
std::string KindName(const CNameOrId& kind) {
  switch (kind.id) {
    case 0x80:
      return "BUTTON";
    case 0x81:
      return "EDIT";
    case 0x82:
      return "STATIC";
    case 0x85:
      return "COMBOBOX";
    default:
      // A class given by name arrives with id -1. An ordinal not listed above also lands here,
      // with its name empty, and so matches no expected kind.
      return UpperCase(Narrow(kind.name));
  }
}

// ---- The templates ----------------------------------------------------------

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

struct CExpectedItem {
  const char* kind;
  int id;
  const char* text;  // null: an icon named by IDR_MAIN
  short x, y, cx, cy;
  // Compared as a whole, so a bit too many fails just like a missing one.
  DWORD style;
};

struct CExpectedDialog {
  int id;
  const char* caption;
  // Only the size is listed; the test expects both dialogs at 0, 0.
  short cx, cy;
  DWORD style;
  std::vector<CExpectedItem> items;
};

// The order of the items counts: they are compared index by index, and it is also the order in
// which Tab moves through the controls.
const CExpectedDialog kDialogs[] = {
    {IDD_MAIN,
     "Fennick",
     272,
     132,
     WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_SETFONT,
     {
         {"Button", IDOK, "&Try it!", 215, 7, 50, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
         {"Button", IDCANCEL, "&Quit", 215, 24, 50, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP},
         {"Button", ID_ABOUT, "&About...", 215, 111, 50, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP},
         {"Static", -1, "Regular Expression", 7, 7, 100, 10, kChild | SS_LEFT | WS_GROUP},
         {"Edit", IDC_EXPRESSION, "", 13, 21, 197, 14,
          kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
         {"Static", -1, "Match", 7, 39, 113, 10, kChild | SS_LEFT | WS_GROUP},
         {"Edit", IDC_MATCH, "", 13, 53, 197, 14, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
         {"Static", -1, "Results", 7, 73, 116, 11, kChild | SS_LEFT | WS_GROUP},
         {"ComboBox", IDC_RESULTS, "", 13, 90, 197, 90,
          kChild | CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP},
     }},
    {IDD_ABOUT,
     "About",
     187,
     102,
     WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
     {
         {"Button", IDOK, "OK", 130, 81, 50, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
         {"Static", -1, "Fennick Application v1.0\n\n", 25, 57, 78, 32,
          kChild | SS_CENTER | WS_GROUP},
         {"Static", -1, nullptr, 55, 26, 18, 20, kChild | SS_ICON},
         {"Button", -1, "", 7, 7, 115, 88, kChild | BS_GROUPBOX},
     }},
};

void ExpectItem(const CItem& item, const CExpectedItem& expected) {
  EXPECT_EQ(KindName(item.kind), UpperCase(expected.kind));
  // Only the low words are compared, so an expected -1 matches both 0xFFFF and 0xFFFFFFFF in the
  // template's 32-bit field.
  EXPECT_EQ(static_cast<WORD>(item.id), static_cast<WORD>(expected.id));
  if (expected.text != nullptr) {
    // Shows that the text is a string; otherwise an ordinal would look like an empty text.
    EXPECT_EQ(item.text.id, -1);
    EXPECT_EQ(Narrow(item.text.name), expected.text);
  } else {
    EXPECT_EQ(item.text.id, IDR_MAIN);
  }
  EXPECT_EQ(item.x, expected.x);
  EXPECT_EQ(item.y, expected.y);
  EXPECT_EQ(item.cx, expected.cx);
  EXPECT_EQ(item.cy, expected.cy);
  EXPECT_EQ(item.style, expected.style) << std::hex << item.style << " vs " << expected.style;
  EXPECT_EQ(item.exStyle, 0u);
}

TEST(Templates, AreExactlyAsDesigned) {
  for (const CExpectedDialog& expected : kDialogs) {
    SCOPED_TRACE(expected.caption);
    CTemplate dialog;
    // Stops the test at once, since the checks below would only compare half-read values.
    ASSERT_TRUE(ReadTemplate(expected.id, dialog));
    EXPECT_EQ(Narrow(dialog.caption), expected.caption);
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(Narrow(dialog.typeface), "MS Sans Serif");
    EXPECT_EQ(dialog.x, 0);
    EXPECT_EQ(dialog.y, 0);
    EXPECT_EQ(dialog.cx, expected.cx);
    EXPECT_EQ(dialog.cy, expected.cy);
    EXPECT_EQ(dialog.style, expected.style) << std::hex << dialog.style;
    EXPECT_EQ(dialog.exStyle, 0u);
    EXPECT_TRUE(dialog.menu.name.empty() && dialog.menu.id == -1) << "no menu";
    EXPECT_TRUE(dialog.windowClass.name.empty() && dialog.windowClass.id == -1) << "no class";
    // Must stop on a mismatch, because the loop indexes both lists with one counter.
    ASSERT_EQ(dialog.items.size(), expected.items.size());
    for (std::size_t i = 0; i < expected.items.size(); ++i) {
      SCOPED_TRACE(i + 1);
      ExpectItem(dialog.items[i], expected.items[i]);
    }
  }
}

// ---- The icon ---------------------------------------------------------------

#pragma pack(push, 2)
struct CGroupIconEntry {
  BYTE width;
  BYTE height;
  BYTE colourCount;
  BYTE reserved;
  WORD planes;
  WORD bitCount;
  DWORD bytes;
  // With this word an entry is 14 bytes long, as in the resource. Without the packing the struct
  // would be padded to 16 and the second entry would be read from the wrong place.
  WORD id;
};
#pragma pack(pop)

TEST(Icon, HasExactlyTwo16ColourImagesOf32And16Pixels) {
  const BYTE* data = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(FindData(MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */, IDR_MAIN, data, size));
  ASSERT_GE(size, 6u);
  WORD count = 0;
  std::memcpy(&count, data + 4, sizeof(count));
  ASSERT_EQ(count, 2);
  // Two entries behind the 6-byte header need 34 bytes; this guards the copies in the loop.
  ASSERT_GE(size, 6u + 2 * sizeof(CGroupIconEntry));
  const int sizes[] = {32, 16};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(sizes[i]);
    CGroupIconEntry entry{};
    // The entries start at offsets 6 and 20. They are copied out because their DWORD need not be
    // aligned there.
    std::memcpy(&entry, data + 6 + i * sizeof(CGroupIconEntry), sizeof(entry));
    EXPECT_EQ(entry.width, sizes[i]);
    EXPECT_EQ(entry.height, sizes[i]);
    EXPECT_EQ(entry.bitCount, 4);
    const BYTE* image = nullptr;
    DWORD imageSize = 0;
    // The group only describes the images; the id in the entry leads to the bitmap itself, whose
    // own header must agree.
    ASSERT_TRUE(FindData(MAKEINTRESOURCEA(3) /* RT_ICON */, entry.id, image, imageSize));
    BITMAPINFOHEADER header{};
    ASSERT_GE(imageSize, sizeof(header));
    std::memcpy(&header, image, sizeof(header));
    // The height is not compared, because an icon's header counts the mask as well and so gives
    // twice the visible height.
    EXPECT_EQ(header.biWidth, sizes[i]);
    EXPECT_EQ(header.biBitCount, 4);
  }
}

// ---- The version ------------------------------------------------------------

std::string VersionString(const std::vector<BYTE>& info, const char* name) {
  char* value = nullptr;
  UINT length = 0;
  const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
  if (!::VerQueryValueA(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length)) {
    // A visible marker, so that a failed comparison shows a missing entry apart from an empty one.
    return "<none>";
  }
  // The length includes the terminator: "Fennick" is reported as 8 and 7 characters are taken.
  return std::string(value, length > 0 ? length - 1 : 0);
}

TEST(Version, ComesFromTheOneVersionNumber) {
  const std::string path = ExecutableFolder() + "\\Fennick.exe";
  // The size is 0 when there is no version resource, which leaves the vector empty for the next
  // check.
  std::vector<BYTE> info(::GetFileVersionInfoSizeA(path.c_str(), nullptr));
  ASSERT_FALSE(info.empty());
  ASSERT_TRUE(::GetFileVersionInfoA(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
  // Will point into info, so it must not be used after that vector is gone.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  // Each DWORD packs two parts, the first in its high word: 1.0 is stored as 0x00010000.
  EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), FENNICK_VERSION_MAJOR);
  EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), FENNICK_VERSION_MINOR);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(VersionString(info, "FileVersion"), FENNICK_VERSION_STRING);
  EXPECT_EQ(VersionString(info, "ProductVersion"), FENNICK_VERSION_STRING);
  EXPECT_EQ(VersionString(info, "ProductName"), "Fennick");
  // The About box names the same version.
  EXPECT_EQ(std::string(FENNICK_ABOUT_TEXT), "Fennick Application v" FENNICK_VERSION_STRING "\n\n");
}

}  // namespace
