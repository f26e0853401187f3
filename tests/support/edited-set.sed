# The query window's installed screen set as a person edits it, for the
# tests that see the edit in the script, on the terminal, in the browser
# and in an installed prefix (`sed -f edited-set.sed KSTP2210.toml`):
# - the batch gets a label of its own, "Lote";
# - the batch and the date of manufacture change places: the batch stands
#   first, under the heading, in the file's order as well, which is the
#   browser's;
# - F10 says "Encerrar", and the hint after it moves right by as many
#   columns as the words grew.
# (t: the date's line, now the batch's, is not renamed back)
s/^detail = "data_fabricacao"$/detail = "lote"\nlabel = "Lote"/
t
s/^detail = "lote"$/detail = "data_fabricacao"/
s/^words = "Sair"$/words = "Encerrar"/
s/^at = { row = 14, column = 11 }$/at = { row = 14, column = 15 }/
