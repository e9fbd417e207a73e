// What components report to the diagram export: edge and node attributes and the colour tables.
#include "Sgl_clocks.h"
#include "Sgl_misc.h"
#include "core/component.h"
#include "core/trigger.h"

#include <sstream>

namespace Sgl {

std::vector<std::string> DOT_colors SGL_INIT_PRIORITY(SGL_INIT_PRIO_DOT){
    "red", "royalblue2", "green3", "turquoise2", "yellow3", "chocolate4", "blueviolet", "deeppink1",
    "goldenrod1"};
std::vector<std::string> DOT_edge_colors SGL_INIT_PRIORITY(SGL_INIT_PRIO_DOT){
    "royalblue2", "red", "green3", "turquoise2", "yellow3", "chocolate4", "blueviolet", "deeppink1",
    "goldenrod1"};

std::string Component::GetComponentEdgeParams_DOTfile(const unsigned& output_index) {
  return "[color=" + DOT_edge_colors[output_index % DOT_edge_colors.size()] + "]";
}

std::string Component::GetComponentNodeParams_DOTfile(const std::string& leading_space) {
  Block_ptr block = Convert2Block();
  std::string params = "[" + GetHtmlNodeLabel_DOTfile(block ? block->GetNoOfInputs() : 0, NoOfOutputs,
                                                      GetName(), leading_space, 0);
  // A clock trigger is drawn in the colour of the domain it starts (while that clock lives).
  if (Clock_trigger_ptr trigger = Convert2ClockTrigger()) {
    const uint32_t domain = Clock::LiveDomainOf(trigger->SignalActivatedClock);
    if (domain != Clock::NoDomain) params += ",penwidth=3.0,color=" + DOT_colors[domain % DOT_colors.size()];
  }
  return params + "]";
}

std::string Component::GetComponentNodeParams_DOTfile() { return GetComponentNodeParams_DOTfile(""); }

bool Component::UsePorts_DOTfile() { return true; }

namespace {
std::string EscapeHtml(const std::string& text) {
  std::string out;
  for (char ch : text) {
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
      default: out += ch;
    }
  }
  return out;
}

void PortRow(std::ostringstream& s, const std::string& leading_space, unsigned long count,
             unsigned long span, const char* stem) {
  s << leading_space << "  <TR>";
  for (unsigned long i = 1; i <= count; ++i)
    s << "<TD COLSPAN=\"" << span << "\" PORT=\"" << stem << i << "\"><FONT POINT-SIZE=\"8.0\">" << stem
      << i << "</FONT></TD>";
  s << "</TR>\n";
}
}  // namespace

std::string Component::GetHtmlNodeLabel_DOTfile(const unsigned long& no_of_inputs,
                                                const unsigned long& no_of_outputs,
                                                const std::string& node_name,
                                                const std::string& leading_space,
                                                const unsigned& border_width) {
  const std::string shown = node_name.empty() ? "NONAME" : node_name;
  const unsigned long a = no_of_inputs == 0 ? 1 : no_of_inputs;
  const unsigned long b = no_of_outputs == 0 ? 1 : no_of_outputs;
  const unsigned long c = a * b / f::gcd(a, b);
  std::ostringstream s;
  s << "label=<<TABLE BORDER=\"" << border_width << "\" CELLBORDER=\"1\" CELLSPACING=\"0\">\n";
  if (no_of_inputs > 0) PortRow(s, leading_space, no_of_inputs, c / a, "in");
  s << leading_space << "  <TR><TD COLSPAN=\"" << c << "\">" << EscapeHtml(shown) << "</TD></TR>\n";
  if (no_of_outputs > 0) PortRow(s, leading_space, no_of_outputs, c / b, "out");
  s << leading_space << "  </TABLE>>, shape=plain";
  return s.str();
}

}  // namespace Sgl
