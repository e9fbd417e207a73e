// Random bits through serial-to-parallel conversion, ASK mapping, demapping and back to serial.
// The diagram is owned by one map only, so clearing it tears the whole chain down.
#include "SglE_examples.h"

#include <map>
#include <memory>
#include <string>

int test_SymbolMapper() {
  std::map<std::string, std::shared_ptr<Sgl::Component>> blocks;
  const unsigned int bits_per_symbol = 3;
  Sgl::Clock_ptr BitClock = Sgl::Clock::CreateMasterClock();

  blocks["binary_stream"] =
      std::shared_ptr<Sgl::Component>(new Sgl::u::BinRand(BitClock, 0.0f, 1.0f));
  blocks["file_bin"] = std::shared_ptr<Sgl::Component>(new Sgl::u::FileOutput(
      "bin_input.txt", Sgl::e::SampleType::ST_bit_text, 1, Sgl::e::FileType::FT_raw, -1));
  blocks["binary_stream"]->Output("out") >> blocks["file_bin"]->Input("in");

  blocks["SPconv"] = std::make_shared<Sgl::u::Serial2Parallel>(BitClock, bits_per_symbol);
  blocks["mapper"] =
      std::make_shared<Sgl::u::SymbolMapper>(Sgl::e::ModulationType::ASK, bits_per_symbol);
  blocks["binary_stream"]->Output("out") >> blocks["SPconv"]->Input("in");
  blocks["SPconv"]->Output("out") >> blocks["mapper"]->Input("in");

  Sgl::Clock_ptr SymbolClock = Sgl::Clock::GetClock(BitClock, 1, bits_per_symbol);
  // Component is a virtual base of the blocks: only a dynamic cast reaches the mapper. A plain
  // pointer, so that the map stays the only owner.
  const auto* mapper = dynamic_cast<const Sgl::u::SymbolMapper*>(blocks["mapper"].get());
  const unsigned int noChannels = (mapper != nullptr && mapper->isOutputReal()) ? 1 : 2;

  blocks["file_symb"] = std::make_shared<Sgl::u::FileOutput>(
      "symb_output.flt", Sgl::e::SampleType::ST_float, noChannels, Sgl::e::FileType::FT_flt, -1);
  blocks["mapper"]->Output("out") >> blocks["file_symb"]->Input("in");
  blocks["demapper"] =
      std::make_shared<Sgl::u::SymbolDemapper>(Sgl::e::ModulationType::ASK, bits_per_symbol);
  blocks["mapper"]->Output("out") >> blocks["demapper"]->Input("in");
  blocks["PSconv"] = std::make_shared<Sgl::u::Parallel2Serial>(SymbolClock, bits_per_symbol);
  blocks["demapper"]->Output("out") >> blocks["PSconv"]->Input("in");

  blocks["file_bin_recovered"] = std::make_shared<Sgl::u::FileOutput>(
      "bin_output.flt", Sgl::e::SampleType::ST_float, 1, Sgl::e::FileType::FT_flt, -1);
  blocks["file_bin_recovered2"] = std::make_shared<Sgl::u::FileOutput>(
      "bin_output.txt", Sgl::e::SampleType::ST_bit_text, 1, Sgl::e::FileType::FT_raw, -1);
  blocks["PSconv"]->Output("out") >> blocks["file_bin_recovered"]->Input("in");
  blocks["PSconv"]->Output("out") >> blocks["file_bin_recovered2"]->Input("in");

  Sgl::Component::CheckInputsOfAllComponents();
  Sgl::Clock::SchemeToDOTfile(BitClock, "SymbolMapper.dot", nullptr);

  Sgl::Clock::Execute(BitClock, 1000, false);

  blocks.clear();
  Sgl::Clock::ListOfAllComponents(false);
  Sgl::Clock::FreeClocks();
  return 0;
}
