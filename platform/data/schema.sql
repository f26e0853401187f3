-- O cadastro da consulta de números de série: o mesmo esquema em SQLite e
-- em PostgreSQL. Textos em UTF-8; datas como 'AAAA-MM-DD'; códigos com os
-- zeros à esquerda, como os campos os levam. Cada listagem lê um índice que
-- já dá as suas linhas na ordem em que ela as mostra, sem as ordenar.

-- Os produtos fabricados.
CREATE TABLE IF NOT EXISTS produtos (
  codigo    TEXT PRIMARY KEY,           -- SN-DETAIL-3
  descricao TEXT NOT NULL,
  linha     TEXT NOT NULL               -- Refrigeração, Lavanderia, Cocção, ...
);

-- Os clientes, pelo tipo e código de SN-DETAIL-8 e SN-DETAIL-9.
CREATE TABLE IF NOT EXISTS clientes (
  tipo      TEXT NOT NULL CHECK (tipo IN ('F', 'J', 'R')),
  codigo    TEXT NOT NULL CHECK (length(codigo) = 5),
  nome      TEXT NOT NULL,
  documento TEXT NOT NULL,              -- CPF ou CNPJ
  cidade    TEXT NOT NULL,
  uf        TEXT NOT NULL,
  telefone  TEXT NOT NULL,
  PRIMARY KEY (tipo, codigo)
);

-- As filiais que vendem (SN-DETAIL-7).
CREATE TABLE IF NOT EXISTS filiais (
  codigo    TEXT PRIMARY KEY,
  nome      TEXT NOT NULL,
  cidade    TEXT NOT NULL,
  uf        TEXT NOT NULL
);

-- Os números de série com os dez detalhes que o validador KSTV2210 entrega,
-- na ordem dos seus argumentos.
CREATE TABLE IF NOT EXISTS numeros_serie (
  numero_serie      TEXT PRIMARY KEY,
  data_fabricacao   TEXT NOT NULL,      -- SN-DETAIL-1
  data_venda        TEXT,               -- SN-DETAIL-2; vazia enquanto não vendido
  codigo_produto    TEXT NOT NULL,      -- SN-DETAIL-3
  descricao_produto TEXT NOT NULL,      -- SN-DETAIL-4
  situacao          TEXT NOT NULL,      -- SN-DETAIL-5: A, B, R, S ou T
  uf_venda          TEXT NOT NULL,      -- SN-DETAIL-6
  filial_venda      TEXT NOT NULL,      -- SN-DETAIL-7
  tipo_cliente      TEXT NOT NULL,      -- SN-DETAIL-8
  codigo_cliente    TEXT NOT NULL,      -- SN-DETAIL-9
  lote              TEXT NOT NULL       -- SN-DETAIL-10
);
CREATE INDEX IF NOT EXISTS numeros_serie_por_cliente_e_numero
  ON numeros_serie (tipo_cliente, codigo_cliente, numero_serie);

-- As chamadas de assistência técnica de cada número de série.
CREATE TABLE IF NOT EXISTS chamadas (
  numero        TEXT PRIMARY KEY,
  numero_serie  TEXT NOT NULL REFERENCES numeros_serie,
  abertura      TEXT NOT NULL,
  encerramento  TEXT,                   -- vazia enquanto aberta
  estado        TEXT NOT NULL,
  problema      TEXT NOT NULL,
  tecnico       TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS chamadas_por_numero_serie_e_abertura
  ON chamadas (numero_serie, abertura, numero);

-- Os contratos de garantia estendida.
CREATE TABLE IF NOT EXISTS contratos_garantia (
  contrato      TEXT PRIMARY KEY,
  numero_serie  TEXT NOT NULL REFERENCES numeros_serie,
  plano         TEXT NOT NULL,
  inicio        TEXT NOT NULL,
  fim           TEXT NOT NULL,
  estado        TEXT NOT NULL           -- Ativo, Cancelado, ...
);
CREATE INDEX IF NOT EXISTS contratos_por_numero_serie_e_inicio
  ON contratos_garantia (numero_serie, inicio DESC, contrato);

-- Os arquivos externos ligados a um número de série.
CREATE TABLE IF NOT EXISTS arquivos_externos (
  numero_serie  TEXT NOT NULL REFERENCES numeros_serie,
  nome          TEXT NOT NULL,
  tipo          TEXT NOT NULL,
  data          TEXT NOT NULL,
  tamanho       INTEGER NOT NULL,       -- em bytes
  local         TEXT NOT NULL,          -- onde o arquivo está
  PRIMARY KEY (numero_serie, nome)
);
CREATE INDEX IF NOT EXISTS arquivos_por_numero_serie_e_data
  ON arquivos_externos (numero_serie, data, nome);

-- As observações sobre um número de série.
CREATE TABLE IF NOT EXISTS observacoes (
  numero_serie  TEXT NOT NULL REFERENCES numeros_serie,
  data          TEXT NOT NULL,
  autor         TEXT NOT NULL,
  texto         TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS observacoes_por_numero_serie_e_data
  ON observacoes (numero_serie, data, autor);

-- O histórico das situações de um número de série.
CREATE TABLE IF NOT EXISTS historico_status (
  numero_serie  TEXT NOT NULL REFERENCES numeros_serie,
  data          TEXT NOT NULL,
  situacao      TEXT NOT NULL,          -- como SN-DETAIL-5
  motivo        TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS historico_por_numero_serie_e_data
  ON historico_status (numero_serie, data DESC);

-- A rastreabilidade: o componente (um número de série, do cadastro ou não)
-- que foi montado em outro número de série. Cada componente vai em um só.
CREATE TABLE IF NOT EXISTS rastreabilidade (
  componente     TEXT PRIMARY KEY,
  numero_serie   TEXT NOT NULL,         -- onde o componente foi montado
  codigo_produto TEXT NOT NULL,         -- do componente
  descricao      TEXT NOT NULL,         -- do componente
  data_montagem  TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS rastreabilidade_por_numero_serie_e_componente
  ON rastreabilidade (numero_serie, componente);

-- O registro de acessos: cada "I" e "E" do registro de tarefas UTTASKRG,
-- e o fechamento pela liberação RLSK0417 do que o terminal deixou aberto.
CREATE TABLE IF NOT EXISTS registro_tarefas (
  momento       TEXT NOT NULL,          -- 'AAAA-MM-DD HH:MM:SS.ffffff', UTC
  funcao        TEXT NOT NULL,          -- I ou E
  terminal      TEXT NOT NULL,          -- CA-CTX-4
  sessao        TEXT NOT NULL,          -- CTX-WORD-1
  chamador      TEXT NOT NULL,          -- OWN-ID
  alvo          TEXT NOT NULL,          -- TARGET-ID
  resultado     TEXT NOT NULL,          -- o STATUS-CODE devolvido
  encerrado     TEXT,                   -- quando a liberação o fechou
  operador      TEXT                    -- CA-CTX-3, dado pela liberação
);
-- Só os abertos, que a liberação procura: um registro fechado sai do índice,
-- que fica do tamanho do que está aberto, por maior que o registro fique.
CREATE INDEX IF NOT EXISTS registro_em_aberto_por_terminal
  ON registro_tarefas (terminal) WHERE encerrado IS NULL;

-- Os índices de versões anteriores, que os de cima substituem: só pela
-- primeira coluna, deixavam cada listagem para ordenar; o do registro
-- guardava também os registros já fechados.
DROP INDEX IF EXISTS numeros_serie_por_cliente;
DROP INDEX IF EXISTS chamadas_por_numero_serie;
DROP INDEX IF EXISTS contratos_por_numero_serie;
DROP INDEX IF EXISTS observacoes_por_numero_serie;
DROP INDEX IF EXISTS historico_por_numero_serie;
DROP INDEX IF EXISTS rastreabilidade_por_numero_serie;
DROP INDEX IF EXISTS registro_abertos_por_terminal;
