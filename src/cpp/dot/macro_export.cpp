// Macros in a DOT file: one node standing for a wrapped macro, or the two boundary nodes of the
// macro being opened up.
#include "export_state.h"

#include "Sgl_logstream.h"
#include "core/component.h"
#include "core/macro.h"

#include <ostream>
#include <string>

namespace Sgl {

// Writes a macro in one of two forms, chosen in MacroToDOTfile by comparing it with DrawnMacro. A
// wrapped macro becomes a single node with a port for each input and output, followed by its
// outgoing edges and constant inputs. The opened-up macro becomes an input node and an output
// node, each followed by the edges that join it to the contents. The edge writers lead a line to
// an automatic splitter where one stands in between, and leave out edges whose other end has no
// node to name. Ports in the text count from 1, line indices in the code from 0.
std::string Macro::GetMacroName_DOTfile() const { return "macro_" + dot::AddressText(this); }

std::string Macro::GetMacroNodeParams_DOTfile() {
  return "[" + Component::GetHtmlNodeLabel_DOTfile(NoOfInputs, NoOfOutputs, GetName(), "  ", 3) +
         ", color=blue]";
}

// The label gets 0 inputs because edges start at this node: its output ports are the macro's
// inputs seen from within.
std::string Macro::GetMacroInputNodeParams_DOTfile() {
  if (MacroInput_block == nullptr) return "[label=\"\"]";
  return "[" +
         Component::GetHtmlNodeLabel_DOTfile(0, MacroInput_block->NoOfOutputs,
                                             MacroInput_block->GetName(), "  ", 3) +
         ", color=blue]";
}

// The mirror case: 0 outputs, since edges inside the opened-up macro end at this node's input
// ports.
std::string Macro::GetMacroOutputNodeParams_DOTfile() {
  if (MacroOutput_block == nullptr) return "[label=\"\"]";
  return "[" +
         Component::GetHtmlNodeLabel_DOTfile(MacroOutput_block->NoOfInputs, 0,
                                             MacroOutput_block->GetName(), "  ", 3) +
         ", color=blue]";
}

std::string Macro::GetMacroEdgeParams_DOTfile(const unsigned& output_index) {
  return "[color=" + dot::EdgeColour(output_index) + "]";
}

void Macro::MacroToDOTfile(std::ostream& dot_file, Macro_ptr DrawnMacro) {
  // A macro whose boundary blocks were never made has nothing to draw.
  if (MacroInput_block == nullptr || MacroOutput_block == nullptr) return;
  // Opened before any name or edge is asked for, so the nested scopes of the edge writers reuse
  // this state instead of indexing the registry again.
  dot::ExportState::Scope scope;
  if (this != DrawnMacro) {
    const std::string node = GetMacroName_DOTfile();
    dot_file << "  " << node << " " << GetMacroNodeParams_DOTfile() << ";\n";
    MacroEdgesToDOTfile(dot_file, node, DrawnMacro, 4);
    dot_file << "\n";
    u::Copy_ptr in_block = MacroInput_block;
    if (in_block->IsUsingConstants) {
      for (uint32_t i = 0; i < NoOfInputs && i < in_block->IsConstantInput.size(); ++i)
        if (in_block->IsConstantInput[i] && i < in_block->ConstantInputValues.size())
          dot::WriteConstant(dot_file, "    ", node, i + 1, in_block->ConstantInputValues[i],
                             node + ":in" + std::to_string(i + 1), GetMacroEdgeParams_DOTfile(i));
    }
    dot_file << "\n";
    return;
  }
  // Boundary nodes carry the component name of their block, while a wrapped macro is named by its
  // address. The same string is handed to the edge writer, so node and edges agree.
  const std::string input_node = Component_ptr(MacroInput_block)->GetComponentName_DOTfile();
  dot_file << "  " << input_node << " " << GetMacroInputNodeParams_DOTfile() << ";\n";
  MacroInputEdgesToDOTfile(dot_file, input_node, DrawnMacro, 4);
  const std::string output_node = Component_ptr(MacroOutput_block)->GetComponentName_DOTfile();
  dot_file << "  " << output_node << " " << GetMacroOutputNodeParams_DOTfile() << ";\n";
  MacroOutputEdgesToDOTfile(dot_file, output_node, DrawnMacro, 4);
}

void Macro::MacroEdgesToDOTfile(std::ostream& dot_file, const std::string& macro_name,
                                Macro_ptr DrawnMacro, unsigned space_sep) {
  if (MacroOutput_block == nullptr) return;
  dot::ExportState::Scope scope;
  const std::string blanks(space_sep, ' ');
  for (uint32_t k = 0; k < NoOfOutputs; ++k) {
    Block_ptr received;
    unsigned j;
    // Resolves output k to a receiver and its input line j; without one the port is drawn but no
    // edge leaves it.
    if (!MacroOutput_block->GetCopyOutput(k, received, j)) continue;
    Component_ptr receiver = received;
    Component_ptr feeder;
    unsigned feeder_line;
    if (!Component::DOT_FeederOf(receiver, j, feeder, feeder_line) || feeder == nullptr) {
      // The line carries nothing, and its receiver is drawn only when something else reaches
      // it: an edge could name a node the file never declares, so it is left out.
      LogInfo("Sgl::Macro::MacroEdgesToDOTfile")
          << "Nothing connected to the output block's input" << std::endl;
      continue;
    }
    // The splitter draws its own edges to its receivers, so this edge has to end at the splitter.
    // Ending it at the receiver would show a second path around the splitter.
    if (feeder->IsAutoSplit) receiver = feeder;
    std::string target;
    if (Macro_ptr hiding = receiver->DOT_DrawAsMacro(DrawnMacro)) {
      // The opened-up macro has no node of its own: an edge to it is left out.
      if (hiding == DrawnMacro) continue;
      target = hiding->GetMacroName_DOTfile();
      const uint32_t i = hiding->GetMacroInputNo(receiver, j);
      // Without an input number the edge still goes to the macro's node, only with no port,
      // whereas ComponentEdgesToDOTfile drops such an edge.
      if (i != 0xFFFFFFFF) target += ":in" + std::to_string(static_cast<uint64_t>(i) + 1);
    } else {
      target = receiver->GetComponentName_DOTfile();
      if (receiver->UsePorts_DOTfile() &&
          receiver != static_cast<Component_ptr>(&Component::DummyBlock))
        target += ":in" + std::to_string(j + 1);
    }
    // For k = 1 and j = 0, with a receiver that uses ports, the text runs from :out2 of this macro
    // to :in1 of the receiver.
    dot_file << blanks << macro_name << ":out" << (k + 1) << " -> " << target;
    if (NoOfOutputs > 1) dot_file << " " << GetMacroEdgeParams_DOTfile(k);
    dot_file << ";\n";
  }
}

void Macro::MacroInputEdgesToDOTfile(std::ostream& dot_file, const std::string& macro_input_name,
                                     Macro_ptr DrawnMacro, unsigned space_sep) {
  if (MacroInput_block == nullptr) return;
  dot::ExportState::Scope scope;
  static const char* const where = "Sgl::Macro::MacroInputEdgesToDOTfile";
  const std::string blanks(space_sep, ' ');
  Component_ptr in_block = MacroInput_block;
  for (uint32_t k = 0; k < in_block->NoOfOutputs; ++k) {
    Component_ptr c = in_block->OutputBlocks[k];
    if (c == nullptr || c == static_cast<Component_ptr>(&Component::DummyBlock)) continue;
    if (c->Convert2Copy() != nullptr) {
      LogInfo(where) << "Edge to Copy !!!" << std::endl;
      continue;
    }
    if (c->DOT_DrawAsMacro(DrawnMacro) != nullptr) {
      LogInfo(where) << "edge to other macro not implemented yet" << std::endl;
      continue;
    }
    Component_ptr receiver = c;
    unsigned j = in_block->OutputBlocks_InputNo[k];
    Component_ptr feeder;
    unsigned feeder_line;
    // A failed search does not drop the edge here, unlike in MacroEdgesToDOTfile: c has just been
    // found to be drawn, so it can stay the target.
    if (Component::DOT_FeederOf(receiver, j, feeder, feeder_line) && feeder != nullptr &&
        feeder->IsAutoSplit)
      receiver = feeder;
    std::string target;
    if (Macro_ptr hiding = receiver->DOT_DrawAsMacro(DrawnMacro)) {
      target = hiding->GetMacroName_DOTfile();
    } else {
      target = receiver->GetComponentName_DOTfile();
      if (receiver->UsePorts_DOTfile()) target += ":in" + std::to_string(j + 1);
    }
    dot_file << blanks << macro_input_name << ":out" << (k + 1) << " -> " << target;
    if (in_block->NoOfOutputs > 1) dot_file << " " << GetMacroEdgeParams_DOTfile(k);
    dot_file << ";\n";
  }
  dot_file << "\n";
}

void Macro::MacroOutputEdgesToDOTfile(std::ostream& dot_file, const std::string& macro_output_name,
                                      Macro_ptr DrawnMacro, unsigned space_sep) {
  if (MacroOutput_block == nullptr) return;
  dot::ExportState::Scope scope;
  const std::string blanks(space_sep, ' ');
  u::Copy_ptr out_block = MacroOutput_block;
  for (uint32_t k = 0; k < out_block->NoOfInputs; ++k) {
    // A constant line is written as a text node and left before InputBlocks is consulted, so it
    // gets no producer edge as well.
    if (out_block->IsUsingConstants && k < out_block->IsConstantInput.size() &&
        out_block->IsConstantInput[k]) {
      if (k < out_block->ConstantInputValues.size())
        dot::WriteConstant(
            dot_file, blanks, macro_output_name, k + 1, out_block->ConstantInputValues[k],
            macro_output_name + ":in" + std::to_string(k + 1), GetMacroEdgeParams_DOTfile(k));
      continue;
    }
    if (k >= out_block->InputBlocks.size()) break;
    Component_ptr producer = out_block->InputBlocks[k];
    if (producer == nullptr) continue;
    unsigned n = out_block->InputBlocks_OutputNo[k];
    if (n >= producer->NoOfOutputs) continue;
    // What the producer's output is wired to directly, which may be a splitter rather than this
    // output block.
    Component_ptr fed = producer->OutputBlocks[n];
    if (producer->Convert2Copy() == nullptr) {
      if (fed != nullptr && fed->IsAutoSplit) {
        // n has to be read before producer is replaced: it changes from the producer's output line
        // to the splitter's input line. If output 3 is wired to splitter input 0, n becomes 0.
        n = producer->OutputBlocks_InputNo[n];
        producer = fed;
      }
    } else {
      Component_ptr feeder = nullptr;
      unsigned feeder_line = 0;
      // For a copy block the splitter is searched for in two places: first as the feeder of the
      // input that the copy's output n leads to, then as the feeder of the copy's own input n. If
      // neither is an automatic splitter, the copy block itself stays the producer.
      bool found =
          fed != nullptr &&
          Component::DOT_FeederOf(fed, producer->OutputBlocks_InputNo[n], feeder, feeder_line) &&
          feeder != nullptr && feeder->IsAutoSplit;
      if (!found)
        found = Component::DOT_FeederOf(producer, n, feeder, feeder_line) && feeder != nullptr &&
                feeder->IsAutoSplit;
      if (found) {
        producer = feeder;
        n = feeder_line;
      }
    }
    // Tested only after a splitter may have taken the producer's place, because the check must
    // concern the component named in the edge. One that is hidden in a macro has no node of its
    // own.
    if (producer->DOT_DrawAsMacro(DrawnMacro) != nullptr) continue;
    dot_file << blanks << producer->GetComponentName_DOTfile();
    if (producer->UsePorts_DOTfile()) dot_file << ":out" << (n + 1);
    dot_file << " -> " << macro_output_name << ":in" << (k + 1);
    if (producer->NoOfOutputs > 1) dot_file << " " << producer->GetComponentEdgeParams_DOTfile(n);
    dot_file << ";\n";
  }
  dot_file << "\n";
}

}  // namespace Sgl
