// What components report to the diagram export: edge and node attributes and the colour tables.
#include "Sgl_clocks.h"
#include "Sgl_misc.h"
#include "core/component.h"
#include "core/trigger.h"

#include <sstream>

namespace Sgl {

std::vector<std::string> DOT_colors SGL_INIT_PRIORITY(SGL_INIT_PRIO_DOT){
    "red",        "royalblue2", "green3",    "turquoise2", "yellow3",
    "chocolate4", "blueviolet", "deeppink1", "goldenrod1"};
// The same nine colours with the first two exchanged, so equal indexes into the two tables differ
// at 0 and 1.
std::vector<std::string> DOT_edge_colors SGL_INIT_PRIORITY(SGL_INIT_PRIO_DOT){
    "royalblue2", "red",        "green3",    "turquoise2", "yellow3",
    "chocolate4", "blueviolet", "deeppink1", "goldenrod1"};

std::string Component::GetComponentEdgeParams_DOTfile(const unsigned& output_index) {
  // Colours repeat after nine outputs: output 9 is royalblue2 again, like output 0.
  return "[color=" + DOT_edge_colors[output_index % DOT_edge_colors.size()] + "]";
}

std::string Component::GetComponentNodeParams_DOTfile(const std::string& leading_space) {
  // A component that is not a block has no inputs, so its label gets no input row.
  Block_ptr block = Convert2Block();
  std::string params = "[" + GetHtmlNodeLabel_DOTfile(block ? block->GetNoOfInputs() : 0,
                                                      NoOfOutputs, GetName(), leading_space, 0);
  // A clock trigger is drawn in the colour of the domain it starts (while that clock lives).
  if (Clock_trigger_ptr trigger = Convert2ClockTrigger()) {
    // Without a live domain the node keeps its default border. Domain 10 takes entry 1,
    // royalblue2.
    const uint32_t domain = Clock::LiveDomainOf(trigger->SignalActivatedClock);
    if (domain != Clock::NoDomain)
      params += ",penwidth=3.0,color=" + DOT_colors[domain % DOT_colors.size()];
  }
  return params + "]";
}

std::string Component::GetComponentNodeParams_DOTfile() {
  return GetComponentNodeParams_DOTfile("");
}

bool Component::UsePorts_DOTfile() { return true; }

namespace {
// Length of the well-formed UTF-8 sequence at text[i], 0 when there is none.
size_t Utf8Length(const std::string& text, size_t i) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  size_t length;
  unsigned min;
  // Bytes 0x80 to 0xC1 and those above 0xF4 cannot start a valid sequence. min is the smallest
  // code that needs the given length, used below to refuse overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  // Checked before the loop so that a sequence cut off at the end of the text is not read past it.
  if (i + length > text.size()) return 0;
  // The mask keeps the payload bits of the lead byte, 0x1F for two bytes. C3 A9 gives 3, then (3
  // << 6) | 0x29 = 0xE9.
  unsigned code = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  // Refuses overlong forms such as E0 80 80, codes beyond Unicode's range and surrogates, which
  // UTF-8 does not allow.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Graphviz reads the label as XML: besides the markup characters, control characters and bytes
// that are not UTF-8 would make it reject the whole file. A stray byte is taken as Latin-1.
std::string EscapeHtml(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    const unsigned char byte = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case ' ':
      case '{':
      case '|':
      case '}':
        out += '\\';
        out += ch;
        break;
      default:
        if (byte >= 0x80) {
          const size_t length = Utf8Length(text, i);
          if (length == 0) {
            // A stray byte 0xE9 becomes "&#233;", and the scan resumes at the very next byte.
            out += "&#" + std::to_string(byte) + ";";
          } else {
            out.append(text, i, length);
            // The loop's own ++i takes the last step, so a three-byte sequence adds 2 here.
            i += length - 1;
          }
        } else if (byte < 0x20 && ch != '\t' && ch != '\n' && ch != '\r') {
          // XML 1.0 forbids these characters even as numeric references, so the replacement
          // character stands in for them.
          out += "&#xFFFD;";
        } else {
          out += ch;
        }
    }
  }
  return out;
}

void PortRow(std::ostringstream& s, const std::string& leading_space, unsigned long count,
             unsigned long span, const char* stem) {
  s << leading_space << "  <TR>";
  for (unsigned long i = 1; i <= count; ++i)
    s << "<TD COLSPAN=\"" << span << "\" PORT=\"" << stem << i << "\"><FONT POINT-SIZE=\"8.0\">"
      << stem << i << "</FONT></TD>";
  s << "</TR>\n";
}
}  // namespace

std::string Component::GetHtmlNodeLabel_DOTfile(const unsigned long& no_of_inputs,
                                                const unsigned long& no_of_outputs,
                                                const std::string& node_name,
                                                const std::string& leading_space,
                                                const unsigned& border_width) {
  const std::string shown = node_name.empty() ? "NONAME" : node_name;
  // A count of zero is treated as 1 to keep the divisions below valid, while the row itself is
  // left out.
  const unsigned long a = no_of_inputs == 0 ? 1 : no_of_inputs;
  const unsigned long b = no_of_outputs == 0 ? 1 : no_of_outputs;
  // The least common multiple lets both rows fill the same width: 2 inputs and 3 outputs give 6
  // columns, with spans of 3 and 2.
  const unsigned long c = a * b / f::gcd(a, b);
  std::ostringstream s;
  s << "label=<<TABLE BORDER=\"" << border_width << "\" CELLBORDER=\"1\" CELLSPACING=\"0\">\n";
  if (no_of_inputs > 0) PortRow(s, leading_space, no_of_inputs, c / a, "in");
  s << leading_space << "  <TR><TD COLSPAN=\"" << c << "\">" << EscapeHtml(shown) << "</TD></TR>\n";
  if (no_of_outputs > 0) PortRow(s, leading_space, no_of_outputs, c / b, "out");
  // The second ">" closes the HTML label opened by "label=<". With shape=plain the table alone
  // sets the node's size and outline.
  s << leading_space << "  </TABLE>>, shape=plain";
  return s.str();
}

}  // namespace Sgl
