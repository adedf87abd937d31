// dominio-mn-batch: many sections at once against their exact N-M domain.
#include "batch/batch_run.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <csignal>
#include <sched.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#ifndef DOMINIO_VERSION
#define DOMINIO_VERSION "0"
#endif

namespace {

/// The parser's complaint in Italian, with what it names: its own English
/// words ("At Most 1 required", "not in") never reach the user.
std::string usageProblem(const CLI::ParseError& e) {
  const std::string what = e.what();
  const std::string named = what.substr(what.find_last_of(':') == std::string::npos ? 0 : what.find_last_of(':') + 1);
  const size_t colon = what.find(": ");
  const std::string option = colon == std::string::npos ? std::string() : what.substr(0, colon);
  if (dynamic_cast<const CLI::ExtrasError*>(&e)) return "argomento non previsto:" + named;
  if (dynamic_cast<const CLI::RequiredError*>(&e)) return "nessun FILE da verificare";
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e))
    return what.find("At Most") != std::string::npos ? "opzione " + option + " data pi\xc3\xb9 volte"
                                                     : "valore mancante per l'opzione " + option;
  if (dynamic_cast<const CLI::ValidationError*>(&e) || dynamic_cast<const CLI::ConversionError*>(&e)) {
    // "--format: xml not in {text,csv,jsonl}"
    const size_t notIn = what.find(" not in {");
    if (colon == std::string::npos || notIn == std::string::npos || notIn < colon) return "valore non valido per un'opzione";
    std::string allowed = what.substr(notIn + 9, what.rfind('}') - notIn - 9);
    for (size_t at = 0; (at = allowed.find(',', at)) != std::string::npos; at += 2) allowed.replace(at, 1, ", ");
    return "valore non valido per " + option + ": \"" + what.substr(colon + 2, notIn - colon - 2) + "\" (ammessi " +
           allowed + ")";
  }
  return what;
}

/// An option given an empty value ("--report=" or "--report ''") would take
/// the next argument, an input, for its value (as the parser does with
/// "--report="): the option that does so, or an empty text.
std::string optionWithEmptyValue(const CLI::App& app, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return {};
    for (const CLI::Option* option : app.get_options()) {
      if (option->get_expected_max() == 0) continue;  // a flag takes no value
      for (const std::string& name : option->get_lnames()) {
        const std::string given = "--" + name;
        if (argv[i] == given + "=" || (argv[i] == given && (i + 1 == argc || argv[i + 1][0] == '\0'))) return given;
      }
    }
  }
  return {};
}

/// The processors this process may run on (its affinity), at least one.
int availableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::clamp(CPU_COUNT(&set), 1, 1024);
}

}  // namespace

int main(int argc, char** argv) {
  // Descriptors 0 to 2 open, so that no file the run opens takes their place
  // (and gets the results written into it).
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) return batchTrouble;
  // A file-size limit fails the write (EFBIG) instead of killing the run.
  std::signal(SIGXFSZ, SIG_IGN);
  CLI::App app{
      "Verifica allo SLU di sezioni in c.a. contro il loro dominio esatto: presso-flessione retta (N, M) di\n"
      "sezioni rettangolari e deviata (N, Mx, My) di sezioni disegnate (contorni, fori, barre; --sezioni).\n"
      "Ogni FILE \xc3\xa8 un file di dati di sezione (17 righe) o, se finisce in .csv, una tabella di sezioni\n"
      "(colonne project;b;h;c_top;c_bot;A_top;A_bot;fyk;Rck;N_Ed;M_Ed;eps_cu;eps_su;kc, label facoltativa;\n"
      "oppure project;sezione;N_Ed;Mx_Ed;My_Ed per le sezioni disegnate; elemento trave o pilastro e cd A o B\n"
      "facoltative: le regole della norma accanto alla verifica SLU).\n\n"
      "Esempio: dominio-mn-batch --format csv --tables tabelle trave.txt sezioni.csv > esiti.csv\n"
      "Esempio: dominio-mn-batch --sezioni colonne.txt --report relazione.html azioni.csv\n\n"
      "Stato d'uscita: 0 tutte verificate, 1 qualcuna non verificata, 2 errori di input o d'uso.",
      "dominio-mn-batch"};
  // The help in Italian throughout, the parser's own words too.
  app.get_formatter()->label("Usage", "Uso");
  app.get_formatter()->label("OPTIONS", "OPZIONI");
  app.option_defaults()->group("Opzioni");
  app.get_formatter()->label("Positionals", "Argomenti");
  app.get_formatter()->label("REQUIRED", "OBBLIGATORIO");
  app.set_version_flag("--version", std::string("dominio-mn-batch ") + DOMINIO_VERSION, "mostra la versione ed esce");
  BatchOptions options;
  std::string format = "text";
  app.add_option("--format", format, "formato dei risultati: text (tabella, predefinito), csv o jsonl")
      ->check(CLI::IsMember({"text", "csv", "jsonl"}))
      ->type_name("FORMATO");
  app.add_option("--tables", options.tablesFolder, "scrive anche la tabella dei 12 nodi di ogni sezione in DIR")
      ->type_name("DIR");
  app.add_option("--png", options.pngFolder, "disegna anche il grafico di ogni sezione in DIR (PNG)")
      ->type_name("DIR");
  app.add_option("--svg", options.svgFolder, "disegna anche il dominio esatto di ogni sezione in DIR (SVG)")
      ->type_name("DIR");
  app.add_option("--report", options.reportFile, "scrive anche una relazione HTML stampabile in FILE")
      ->type_name("FILE");
  app.add_option("--pdf", options.pdfFile, "stampa anche la relazione in FILE (PDF), con Chromium")
      ->type_name("FILE");
  std::string code;
  app.add_option("--norma", code,
                 "verifica con i materiali della norma: ntc2018 o ec2 (senza: i parametri del file di dati)")
      ->check(CLI::IsMember({"ntc2018", "ec2"}))
      ->type_name("NORMA");
  app.add_option("--sezioni", options.sectionFiles,
                 "legge le sezioni disegnate (contorni, fori, barre) che la colonna sezione di una tabella nomina; "
                 "ripetibile")
      ->allow_extra_args(false)
      ->type_name("FILE");
  app.add_flag("--force", options.force, "sovrascrive i file che esistono gi\xc3\xa0");
  std::string jobs;
  app.add_option("--jobs", jobs,
                 "verifica le righe di una tabella con N thread (predefinito: i processori disponibili); i risultati "
                 "sono gli stessi byte con ogni N")
      ->type_name("N");
  app.add_option("FILE", options.files, "file di dati di sezione e tabelle di sezioni (.csv)")
      ->required()
      ->type_name("FILE");
  app.set_help_flag("-h,--help", "mostra questo aiuto ed esce");
  if (std::string option = optionWithEmptyValue(app, argc, argv); !option.empty()) {
    std::fprintf(stderr, "dominio-mn-batch: valore vuoto per %s (vedi dominio-mn-batch --help)\n", option.c_str());
    return batchTrouble;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::CallForVersion&) {
    std::printf("dominio-mn-batch %s\n", DOMINIO_VERSION);
    return 0;
  } catch (const CLI::ParseError& e) {
    // One line and a hint, whatever the parser's own code.
    std::fprintf(stderr, "dominio-mn-batch: %s (vedi dominio-mn-batch --help)\n", usageProblem(e).c_str());
    return batchTrouble;
  }
  // A whole number from 1 up: the processors the run may use by default.
  if (!jobs.empty()) {
    const bool digits = jobs.find_first_not_of("0123456789") == std::string::npos && jobs.size() <= 4;
    options.jobs = digits ? std::atoi(jobs.c_str()) : 0;
    if (options.jobs < 1 || options.jobs > 1024) {
      std::fprintf(stderr, "dominio-mn-batch: valore non valido per --jobs: \"%s\" (un numero intero da 1 a 1024) "
                           "(vedi dominio-mn-batch --help)\n", jobs.substr(0, 40).c_str());
      return batchTrouble;
    }
  } else {
    options.jobs = availableProcessors();
  }
  options.version = std::string("dominio-mn-batch ") + DOMINIO_VERSION;
  options.format = format == "csv" ? OutputFormat::csv : format == "jsonl" ? OutputFormat::jsonl : OutputFormat::text;
  if (!code.empty()) parseDesignCode(code, options.code);
  return runBatch(options);
}
